# The whole app with child processes, driven through real key presses and tray clicks: its
# waits are tuned for a machine that is not also running other tests.
set_tests_properties(tst_x11_app PROPERTIES RUN_SERIAL TRUE)
# Start-up without a tray host: its private X server gets none.
set_tests_properties(tst_x11_notray PROPERTIES ENVIRONMENT "WORDLARK_NO_TRAY=1")
# The pick pop-up against a real receiver in its own process.
# Two monitors side by side, the first 1280×800, for the pop-up at monitor edges.
set_tests_properties(tst_x11_pick PROPERTIES RUN_SERIAL TRUE
                     ENVIRONMENT "WORDLARK_X11_MONITORS=1280x800+0+0,1024x768+1280+0")
add_dependencies(tst_x11_pick wordlark_qt_receiver)
# The launcher end to end: real key presses and clicks, a restart of the real program.
set_tests_properties(tst_x11_launcher PROPERTIES RUN_SERIAL TRUE)
# A sentence typed into the real launcher at 16 characters a second against a streaming provider.
set_tests_properties(tst_x11_ai_typing PROPERTIES RUN_SERIAL TRUE)
# A tall answer on two smaller monitors (the first 800 px high): the launcher stays on each.
wordlark_add_x11_test(tst_x11_launcher_monitors tst_x11_launcher tallAnswerScrollsWithinTheScreen)
set_tests_properties(tst_x11_launcher_monitors PROPERTIES RUN_SERIAL TRUE
                     TIMEOUT 600 ENVIRONMENT "WORDLARK_X11_MONITORS=1280x800+0+0,1024x768+1280+0")
# The whole app in a headless sway session: its panels on Xwayland, a native Wayland field.
if(TARGET tst_sway_app)
  set_tests_properties(tst_sway_app PROPERTIES RUN_SERIAL TRUE ENVIRONMENT "QT_QPA_PLATFORM=xcb")
  add_dependencies(tst_sway_app wordlark_qt_receiver wordlark-cli)
endif()
# The whole app natively on Wayland: sway without Xwayland, no X server at all.
if(TARGET tst_sway_native_app)
  set_tests_properties(tst_sway_native_app PROPERTIES RUN_SERIAL TRUE ENVIRONMENT "WORDLARK_SWAY_XWAYLAND=0")
  add_dependencies(tst_sway_native_app wordlark_qt_receiver wordlark-cli)
endif()
# Natively on weston, Qt's Wayland platform chosen by the user although Xwayland is there.
if(TARGET tst_weston_native_app)
  set_tests_properties(tst_weston_native_app PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=wayland")
  add_dependencies(tst_weston_native_app wordlark-cli)
endif()
# The remote show test takes the keyboard away with a plain Xlib window.
add_dependencies(tst_x11_remote wordlark_xlib_receiver)
# 截图取词 end to end: two monitors side by side, so the picker covers both and reads either.
set_tests_properties(tst_x11_ocr PROPERTIES ENVIRONMENT "WORDLARK_X11_MONITORS=1280x800+0+0,1024x768+1280+0")

# The whole app on a Wayland desktop without data control or a virtual keyboard (weston).
if(TARGET tst_weston_app)
  set_tests_properties(tst_weston_app PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb")
  add_dependencies(tst_weston_app wordlark-cli wordlark_qt_receiver)
endif()

# 截图取词 in a headless sway session: the still through screencopy, a native Wayland field read.
if(TARGET tst_sway_ocr)
  set_tests_properties(tst_sway_ocr PROPERTIES RUN_SERIAL TRUE ENVIRONMENT "QT_QPA_PLATFORM=xcb")
  add_dependencies(tst_sway_ocr wordlark_qt_receiver wordlark-cli)
endif()
# 截图取词 on a desktop without screencopy (weston): the still from a fake desktop portal.
if(TARGET tst_weston_ocr)
  set_tests_properties(tst_weston_ocr PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb")
  add_dependencies(tst_weston_ocr wordlark-cli wordlark_fake_portal)
endif()

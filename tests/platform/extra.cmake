# Receiver programs for the real-X11 tests and the typing benchmark: a Qt text field and a
# plain Xlib window that report what they received on standard output.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
add_executable(wordlark_qt_receiver ${CMAKE_CURRENT_LIST_DIR}/helpers/qt_receiver.cpp)
target_link_libraries(wordlark_qt_receiver PRIVATE Qt6::Widgets)
add_executable(wordlark_xlib_receiver ${CMAKE_CURRENT_LIST_DIR}/helpers/xlib_receiver.cpp)
target_link_libraries(wordlark_xlib_receiver PRIVATE PkgConfig::X11LIBS)
# A small clipboard manager (CLIPBOARD_MANAGER / SAVE_TARGETS) for the clipboard hand-over.
add_executable(wordlark_test_clipboard_manager ${CMAKE_CURRENT_LIST_DIR}/helpers/clipboard_manager.cpp)
target_link_libraries(wordlark_test_clipboard_manager PRIVATE wordlark_platform_system)
target_include_directories(wordlark_test_clipboard_manager PRIVATE ${PROJECT_SOURCE_DIR}/src)
foreach(t tst_x11_selection tst_x11_paste tst_x11_paste_terminal)
  if(TARGET ${t})
    add_dependencies(${t} wordlark_qt_receiver wordlark_xlib_receiver wordlark_test_clipboard_manager wordlark-cli)
  endif()
endforeach()
# The Wayland capture and typing test drives the same Qt text field as a native Wayland client.
if(TARGET tst_sway_selection)
  add_dependencies(tst_sway_selection wordlark_qt_receiver)
endif()
# A desktop portal with GlobalShortcuts only, for the portal shortcut tests.
find_package(Qt6 REQUIRED COMPONENTS DBus)
add_executable(wordlark_fake_portal ${CMAKE_CURRENT_LIST_DIR}/helpers/fake_portal.cpp)
target_link_libraries(wordlark_fake_portal PRIVATE Qt6::DBus)
if(TARGET tst_portalshortcuts)
  add_dependencies(tst_portalshortcuts wordlark_fake_portal)
endif()
# KWin's scripting service alone, for the pick placement on KDE Plasma.
add_executable(wordlark_fake_kwin ${CMAKE_CURRENT_LIST_DIR}/helpers/fake_kwin.cpp)
target_link_libraries(wordlark_fake_kwin PRIVATE Qt6::DBus)
if(TARGET tst_kwinplacement)
  add_dependencies(tst_kwinplacement wordlark_fake_kwin)
endif()

# The whole app with child processes, driven through real key presses and tray clicks: its
# waits are tuned for a machine that is not also running other tests.
set_tests_properties(tst_x11_app PROPERTIES RUN_SERIAL TRUE)
# Start-up without a tray host: its private X server gets none.
set_tests_properties(tst_x11_notray PROPERTIES ENVIRONMENT "WORDLARK_NO_TRAY=1")
# The pick pop-up against a real receiver in its own process.
set_tests_properties(tst_x11_pick PROPERTIES RUN_SERIAL TRUE)
add_dependencies(tst_x11_pick wordlark_qt_receiver)
# The launcher end to end: real key presses and clicks, a restart of the real program.
set_tests_properties(tst_x11_launcher PROPERTIES RUN_SERIAL TRUE)
# A sentence typed into the real launcher at 16 characters a second against a streaming provider.
set_tests_properties(tst_x11_ai_typing PROPERTIES RUN_SERIAL TRUE)

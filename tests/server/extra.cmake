# The server test starts the standalone server.
add_dependencies(tst_lookup_server wordlarkd)
# wordlarkd links no desktop library (Qt GUI, Qt Quick, X11, keyring) and starts without a
# display; the same check must catch the desktop app, which does link them.
add_test(NAME tst_wordlarkd_deps
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/check-wordlarkd-deps.sh $<TARGET_FILE:wordlarkd>)
if(TARGET wordlark)
  add_test(NAME tst_wordlarkd_deps_check
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/check-wordlarkd-deps.sh $<TARGET_FILE:wordlark>)
  set_tests_properties(tst_wordlarkd_deps_check PROPERTIES
    PASS_REGULAR_EXPRESSION "FAIL: .*needs desktop libraries \\(direct\\):.*libQt6Gui")
endif()

# Qt Quick tests of the views: one runner, one ctest per tests/views/tst_*.qml, named after
# the file. They load the app's QML module with real stores over the fake host.
find_package(Qt6 REQUIRED COMPONENTS QuickTest)
add_executable(wordlark_quicktest ${CMAKE_CURRENT_LIST_DIR}/quicktest_main.cpp)
target_link_libraries(wordlark_quicktest PRIVATE wordlark_testsupport Qt6::QuickTest Qt6::QuickControls2)
file(GLOB WORDLARK_QUICK_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tst_*.qml)
foreach(qml IN LISTS WORDLARK_QUICK_TESTS)
  get_filename_component(name ${qml} NAME_WE)
  add_test(NAME ${name} COMMAND wordlark_quicktest -input ${qml})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endforeach()

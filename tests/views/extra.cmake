# Qt Quick tests of the views: one runner, one ctest per tests/views/tst_*.qml, named after
# the file. They load the app's QML module with real stores over the fake host.
find_package(Qt6 REQUIRED COMPONENTS QuickTest)
add_executable(wordlark_quicktest ${CMAKE_CURRENT_LIST_DIR}/quicktest_main.cpp)
target_link_libraries(wordlark_quicktest PRIVATE wordlark_testsupport Qt6::QuickTest Qt6::QuickControls2)
file(GLOB WORDLARK_QUICK_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tst_*.qml)
foreach(qml IN LISTS WORDLARK_QUICK_TESTS)
  get_filename_component(name ${qml} NAME_WE)
  set(env "QT_QPA_PLATFORM=offscreen")
  if(name MATCHES "_portal$")
    # tst_*_portal.qml: on a Wayland desktop whose portal binds the global shortcuts.
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/support/with-fake-portal.sh
             $<TARGET_FILE:wordlark_fake_portal> $<TARGET_FILE:wordlark_quicktest> -input ${qml})
  else()
    add_test(NAME ${name} COMMAND wordlark_quicktest -input ${qml})
  endif()
  # tst_*_wayland.qml: the views as a Wayland desktop session shows them.
  if(name MATCHES "_wayland$|_portal$")
    list(APPEND env "XDG_SESSION_TYPE=wayland")
  # tst_*_sway.qml: as a sway session shows them.
  elseif(name MATCHES "_sway$")
    list(APPEND env "XDG_SESSION_TYPE=wayland" "XDG_CURRENT_DESKTOP=sway")
  else()
    list(APPEND env "XDG_SESSION_TYPE=x11")
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 ENVIRONMENT "${env}")
endforeach()

# Pictures of the translation page on the real app (not a test): `cmake --build build
# --target translation_screenshots` writes build/screenshots/shot-{normal,sketch}-*.png.
add_executable(shoot_translation EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/shoot_translation.cpp)
target_link_libraries(shoot_translation PRIVATE wordlark_testsupport Qt6::Widgets)
add_custom_target(translation_screenshots
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/with-x11.sh $<TARGET_FILE:shoot_translation> normal
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/with-x11.sh $<TARGET_FILE:shoot_translation> sketch
  DEPENDS shoot_translation
  USES_TERMINAL)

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
if(TARGET tst_portalscreenshot)
  add_dependencies(tst_portalscreenshot wordlark_fake_portal)
endif()
if(TARGET tst_sway_screencopy)
  add_dependencies(tst_sway_screencopy wordlark_qt_receiver)
endif()
# A virtual pointer for the tests on headless sway, which has no pointer of its own.
set(_vp_xml ${WORDLARK_WLR_PROTOCOLS}/wlr-virtual-pointer-unstable-v1.xml)
set(_vp_gen ${CMAKE_CURRENT_BINARY_DIR}/virtual-pointer-protocol)
file(MAKE_DIRECTORY ${_vp_gen})
add_custom_command(
  OUTPUT ${_vp_gen}/wlr-virtual-pointer-unstable-v1-client-protocol.h ${_vp_gen}/wlr-virtual-pointer-unstable-v1-protocol.c
  COMMAND ${WAYLAND_SCANNER} client-header ${_vp_xml} ${_vp_gen}/wlr-virtual-pointer-unstable-v1-client-protocol.h
  COMMAND ${WAYLAND_SCANNER} private-code ${_vp_xml} ${_vp_gen}/wlr-virtual-pointer-unstable-v1-protocol.c
  DEPENDS ${_vp_xml}
  VERBATIM)
add_executable(wordlark_virtual_pointer ${CMAKE_CURRENT_LIST_DIR}/helpers/virtual_pointer.cpp
               ${_vp_gen}/wlr-virtual-pointer-unstable-v1-client-protocol.h
               ${_vp_gen}/wlr-virtual-pointer-unstable-v1-protocol.c)
target_include_directories(wordlark_virtual_pointer PRIVATE ${_vp_gen})
target_link_libraries(wordlark_virtual_pointer PRIVATE PkgConfig::WAYLANDLIBS)
if(TARGET tst_sway_ocr)
  add_dependencies(tst_sway_ocr wordlark_virtual_pointer)
endif()

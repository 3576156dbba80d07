# Installation layout (cmake --install, and the package built from it):
#   bin/                         wordlark, wordlark-cli, wordlarkd
#   share/wordlark/              dictionary database, NOTICE, About page
#   share/applications/          desktop entry
#   share/metainfo/              AppStream metadata
#   share/icons/hicolor/         application icon, SVG and PNG sizes
#   share/doc/wordlark/          copyright
#   lib/systemd/system/          wordlarkd.service (not enabled)
# The dictionary and wordlarkd are installed where they are built (src/tools, src/server).
include(GNUInstallDirs)

set(WORDLARK_APP_ID "com.vintral.translator")
set(WORDLARK_DESKTOP_DATA ${PROJECT_SOURCE_DIR}/data/desktop)

install(TARGETS wordlark wordlark-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${WORDLARK_DESKTOP_DATA}/${WORDLARK_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

configure_file(${WORDLARK_DESKTOP_DATA}/${WORDLARK_APP_ID}.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/data/${WORDLARK_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/data/${WORDLARK_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/icons/hicolor
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons
        FILES_MATCHING PATTERN "${WORDLARK_APP_ID}.png" PATTERN "${WORDLARK_APP_ID}.svg")

install(FILES ${PROJECT_SOURCE_DIR}/data/package/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/wordlark)

# The About page shown by the settings page, beside the dictionary.
file(GLOB WORDLARK_ABOUT_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/about/*.html)
if(WORDLARK_ABOUT_PAGES)
  install(FILES ${WORDLARK_ABOUT_PAGES} DESTINATION ${CMAKE_INSTALL_DATADIR}/wordlark)
  # The build tree finds them where the installed programs do: <bin>/../share/wordlark.
  foreach(page IN LISTS WORDLARK_ABOUT_PAGES)
    get_filename_component(name ${page} NAME)
    configure_file(${page} ${PROJECT_BINARY_DIR}/share/wordlark/${name} COPYONLY)
  endforeach()
endif()

# The unit names wordlarkd by its installed path, which is known only at install time
# (cpack installs under its own prefix), so it is written then.
install(CODE "
  set(_bindir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  set(_unitdir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/systemd/system\")
  file(READ \"${WORDLARK_DESKTOP_DATA}/wordlarkd.service.in\" _unit)
  string(REPLACE \"@WORDLARK_BINDIR@\" \"\${_bindir}\" _unit \"\${_unit}\")
  file(MAKE_DIRECTORY \"\${_unitdir}\")
  message(STATUS \"Installing: \${_unitdir}/wordlarkd.service\")
  file(WRITE \"\${_unitdir}/wordlarkd.service\" \"\${_unit}\")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${_unitdir}/wordlarkd.service\")
")

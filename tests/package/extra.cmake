# The installation as users get it: the tree `cmake --install` lays out, and the Debian
# package, built once and installed with apt-get on this machine (root only; skipped
# elsewhere with status 77).
add_test(NAME tst_install_tree
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/check-install-tree.sh ${PROJECT_BINARY_DIR})
add_test(NAME tst_deb_package
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/check-deb.sh ${PROJECT_BINARY_DIR} ${PROJECT_VERSION})
set_tests_properties(tst_install_tree tst_deb_package PROPERTIES TIMEOUT 900 SKIP_RETURN_CODE 77)
# The package test installs into the system: one at a time.
set_tests_properties(tst_deb_package PROPERTIES RESOURCE_LOCK system_packages)

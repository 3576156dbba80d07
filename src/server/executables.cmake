# HTTP serving of the lookup engine: the library part (embedded server, routes) is in the core
# library and needs cpp-httplib; wordlarkd is the standalone server.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
target_link_libraries(wordlark_core PUBLIC PkgConfig::HTTPLIB)

add_executable(wordlarkd server/wordlarkd/main.cpp)
target_link_libraries(wordlarkd PRIVATE wordlark_core)
install(TARGETS wordlarkd RUNTIME DESTINATION bin)

# HTTP serving of the lookup engine: the library part (server, routes) is in the core library
# and needs libmicrohttpd; wordlarkd is the standalone server.
pkg_check_modules(MICROHTTPD REQUIRED IMPORTED_TARGET libmicrohttpd)
target_link_libraries(wordlark_core PUBLIC PkgConfig::MICROHTTPD)

add_executable(wordlarkd server/wordlarkd/main.cpp)
target_link_libraries(wordlarkd PRIVATE wordlark_core)
install(TARGETS wordlarkd RUNTIME DESTINATION bin)

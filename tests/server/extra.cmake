# The server test starts the standalone server.
add_dependencies(tst_lookup_server wordlarkd)

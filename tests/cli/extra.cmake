# The argument test runs the command-line program.
add_dependencies(tst_cliarguments wordlark-cli)
add_dependencies(tst_lookup_offline wordlark-cli)
add_dependencies(tst_ocrcommand wordlark-cli)

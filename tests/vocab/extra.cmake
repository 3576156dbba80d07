# The command-line test runs the program.
add_dependencies(tst_vocabcommand wordlark-cli)

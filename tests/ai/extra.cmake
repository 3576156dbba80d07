# The AI test starts the standalone server with a provider.
add_dependencies(tst_ai_service wordlarkd)
# The keyring test runs wordlark-cli against the keyring it starts.
add_dependencies(tst_ai_keyring wordlark-cli)

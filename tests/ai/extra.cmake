# The AI test starts the standalone server with a provider.
add_dependencies(tst_ai_service wordlarkd)
# The keyring test runs wordlark-cli against the keyring it starts.
if(TARGET tst_ai_keyring)
  add_dependencies(tst_ai_keyring wordlark-cli)
endif()

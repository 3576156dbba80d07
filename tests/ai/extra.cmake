# The AI test starts the standalone server with a provider.
add_dependencies(tst_ai_service wordlarkd)

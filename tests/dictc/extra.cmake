# The dictionary compiler's relation rules, tested on small inputs without the source packages.
target_sources(tst_dictionary_chinese_relations PRIVATE ${PROJECT_SOURCE_DIR}/src/tools/dictc/ChineseRelations.cpp)

# The dictionary compiler's relation rules, tested on small inputs without the source packages.
target_sources(tst_dictionary_chinese_relations PRIVATE ${PROJECT_SOURCE_DIR}/src/tools/dictc/ChineseRelations.cpp)
# The compiler's source readers.
target_sources(tst_dictionary_sources PRIVATE ${PROJECT_SOURCE_DIR}/src/tools/dictc/Ecdict.cpp
                                              ${PROJECT_SOURCE_DIR}/src/tools/dictc/Cedict.cpp)
target_include_directories(tst_dictionary_sources PRIVATE ${PROJECT_SOURCE_DIR}/src)

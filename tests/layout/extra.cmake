# The subsystem layout: every file under src/ includes only from its own target and the targets
# that target links (no upward include such as host -> app), every source is listed in its own
# folder, and the links form no cycle. The graph comes from src/CMakeLists.txt.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME tst_subsystem_includes
         COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/check-includes.py
                 ${PROJECT_BINARY_DIR}/subsystems.txt ${PROJECT_SOURCE_DIR}/src)
# The check itself, on small trees with the faults it must report.
add_test(NAME tst_check_includes
         COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/check_includes_cases.py
                 ${PROJECT_SOURCE_DIR}/scripts/check-includes.py)
# scripts/format.sh on small files: test tables kept one row a line, QML whitespace, --check.
add_test(NAME tst_format_script
         COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/format_cases.py
                 ${PROJECT_SOURCE_DIR}/scripts/format.sh ${PROJECT_SOURCE_DIR}/.clang-format)

# The process entry of the real program: its statistics file.
demo_add_test(test_core_process ${CMAKE_CURRENT_LIST_DIR}/test_process.cpp)
add_dependencies(test_core_process demo)

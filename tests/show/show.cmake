demo_add_test(test_show ${CMAKE_CURRENT_LIST_DIR}/test_sequencer.cpp)
demo_add_test(test_program ${CMAKE_CURRENT_LIST_DIR}/test_program.cpp)
add_dependencies(test_program demo)

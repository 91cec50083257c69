demo_add_test(test_show ${CMAKE_CURRENT_LIST_DIR}/test_sequencer.cpp ${CMAKE_CURRENT_LIST_DIR}/test_show.cpp)
add_dependencies(test_show demo_data)
demo_add_test(test_program ${CMAKE_CURRENT_LIST_DIR}/test_program.cpp)
add_dependencies(test_program demo)

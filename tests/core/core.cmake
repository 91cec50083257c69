demo_add_test(test_core
  ${CMAKE_CURRENT_LIST_DIR}/test_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_sequencer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_clock.cpp)
demo_add_test(test_program ${CMAKE_CURRENT_LIST_DIR}/test_program.cpp)
add_dependencies(test_program demo)

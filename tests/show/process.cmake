# The process entry of the real program: its statistics file.
demo_add_test(test_show_process ${CMAKE_CURRENT_LIST_DIR}/test_process.cpp)
add_dependencies(test_show_process demo)

# The real program at its edges: card settings, stop requests, limits, paths, --help, the
# progress line and the keyboard on a terminal (a pseudo-terminal, from libutil), unwritable outputs.
demo_add_test(test_show_program_edges ${CMAKE_CURRENT_LIST_DIR}/test_program_edges.cpp)
target_link_libraries(test_show_program_edges PRIVATE util)
add_dependencies(test_show_program_edges demo)

# The real program when its files turn hostile or it is stopped the hard way: FIFOs in place
# of data files, stop requests while it is stuck, a frozen terminal (a pseudo-terminal), SIGKILL.
demo_add_test(test_show_program_resilience ${CMAKE_CURRENT_LIST_DIR}/test_program_resilience.cpp)
target_link_libraries(test_show_program_resilience PRIVATE util)
add_dependencies(test_show_program_resilience demo demo_data)

demo_add_test(test_stills ${CMAKE_CURRENT_LIST_DIR}/test_stills.cpp)
target_link_libraries(test_stills PRIVATE demo_lib)
add_dependencies(test_stills demo stills demo_data)

demo_add_test(test_window ${CMAKE_CURRENT_LIST_DIR}/test_window.cpp)
target_link_libraries(test_window PRIVATE demo_host)

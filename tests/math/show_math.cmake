demo_add_test(test_show_math ${CMAKE_CURRENT_LIST_DIR}/test_show_math.cpp)

demo_add_test(test_math_functions ${CMAKE_CURRENT_LIST_DIR}/test_functions.cpp)

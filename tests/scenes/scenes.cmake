demo_add_test(test_scenes ${CMAKE_CURRENT_LIST_DIR}/test_scene13.cpp)

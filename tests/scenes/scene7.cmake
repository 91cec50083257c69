demo_add_scene_test(test_scene7 ${CMAKE_CURRENT_LIST_DIR}/test_scene7.cpp)

demo_add_scene_test(test_scene1 ${CMAKE_CURRENT_LIST_DIR}/test_scene1.cpp)

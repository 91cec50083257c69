demo_add_scene_test(test_scene3 ${CMAKE_CURRENT_LIST_DIR}/test_scene3.cpp)

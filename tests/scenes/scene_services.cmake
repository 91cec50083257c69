demo_add_test(test_scene_services ${CMAKE_CURRENT_LIST_DIR}/test_scene_services.cpp)

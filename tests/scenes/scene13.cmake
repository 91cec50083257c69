demo_add_scene_test(test_scene13 ${CMAKE_CURRENT_LIST_DIR}/test_scene13.cpp)
demo_add_test(test_credits_recording ${CMAKE_CURRENT_LIST_DIR}/test_credits_recording.cpp)
add_dependencies(test_credits_recording demo demo_data)

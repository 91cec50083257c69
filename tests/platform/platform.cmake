demo_add_test(test_window ${CMAKE_CURRENT_LIST_DIR}/test_window.cpp)
demo_add_test(test_platform_devices ${CMAKE_CURRENT_LIST_DIR}/test_devices.cpp)
target_link_libraries(test_window PRIVATE demo_host)
demo_add_test(test_platform_sound_sink ${CMAKE_CURRENT_LIST_DIR}/test_sound_sink.cpp)

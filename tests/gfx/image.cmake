demo_add_test(test_gfx_image ${CMAKE_CURRENT_LIST_DIR}/test_image.cpp)

find_package(ZLIB REQUIRED)
demo_add_test(test_recorder_zmbv ${CMAKE_CURRENT_LIST_DIR}/test_zmbv.cpp)
target_link_libraries(test_recorder_zmbv PRIVATE ZLIB::ZLIB)

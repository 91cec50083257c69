target_sources(demo_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/scene7.cpp)

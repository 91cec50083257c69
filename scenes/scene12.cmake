target_sources(demo_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/scene12.cpp ${CMAKE_CURRENT_LIST_DIR}/scene12_montage.cpp)

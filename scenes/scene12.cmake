target_sources(demo_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/scene12.cpp ${CMAKE_CURRENT_LIST_DIR}/scene12_montage.cpp)
# Stills of this scene in docs/scenes.png (scene:elapsed ticks).
set_property(GLOBAL APPEND PROPERTY DEMO_STILLS 12:440 12:612 12:1300 12:1420)

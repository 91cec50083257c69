target_sources(demo_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/scene4.cpp)
# Stills of this scene in docs/scenes.png (scene:elapsed ticks).
set_property(GLOBAL APPEND PROPERTY DEMO_STILLS 4:160 4:570 4:1500 4:2100)

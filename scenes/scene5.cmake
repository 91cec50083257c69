target_sources(demo_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/scene5.cpp)
# Stills of this scene in docs/scenes.png (scene:elapsed ticks).
set_property(GLOBAL APPEND PROPERTY DEMO_STILLS 5:300 5:956 5:1432 5:1756)

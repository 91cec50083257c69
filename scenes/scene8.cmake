target_sources(demo_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/scene8.cpp)
# Stills of this scene in docs/scenes.png (scene:elapsed ticks): the probe, the sun, the pointer
# at the shock, the two bubbles.
set_property(GLOBAL APPEND PROPERTY DEMO_STILLS 8:400 8:800 8:1100 8:2500)

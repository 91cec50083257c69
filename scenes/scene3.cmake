target_sources(demo_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/scene3.cpp)
# Stills of this scene in docs/scenes.png (scene:elapsed ticks).
set_property(GLOBAL APPEND PROPERTY DEMO_STILLS 3:496 3:1000 3:1158 3:1460)

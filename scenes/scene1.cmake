target_sources(demo_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/scene1.cpp)
# Stills of this scene in docs/scenes.png (scene:elapsed ticks).
set_property(GLOBAL APPEND PROPERTY DEMO_STILLS 1:300 1:500 1:560 1:760)

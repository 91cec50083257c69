target_sources(demo_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/scene7.cpp)
# Stills of this scene in docs/scenes.png (scene:elapsed ticks).
set_property(GLOBAL APPEND PROPERTY DEMO_STILLS 7:300 7:900 7:1300 7:1760)

target_sources(demo_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/scene9.cpp)
# Stills of this scene in docs/scenes.png (scene:elapsed ticks).
set_property(GLOBAL APPEND PROPERTY DEMO_STILLS 9:450 9:1000 9:1674 9:2100)

target_sources(demo_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/scene2.cpp)
# Stills of this scene in docs/scenes.png (scene:elapsed ticks).
set_property(GLOBAL APPEND PROPERTY DEMO_STILLS 2:122 2:710 2:1004 2:1298)

target_sources(demo_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/scene6.cpp)
# Stills of this scene in docs/scenes.png (scene:elapsed ticks).
set_property(GLOBAL APPEND PROPERTY DEMO_STILLS 6:250 6:478 6:1000 6:1300)

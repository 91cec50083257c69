target_sources(demo_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/scene11.cpp)
# Stills of this scene in docs/scenes.png (scene:elapsed ticks): blue atoms with satellites,
# the first changes and sparks, the snapshot's moment, the sphere turned mostly orange.
set_property(GLOBAL APPEND PROPERTY DEMO_STILLS 11:200 11:600 11:836 11:1200)

target_sources(demo_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/scene10.cpp)
# Stills of this scene in docs/scenes.png (scene:elapsed ticks): the word among the sprites,
# "AUTRES" leaving, the burst of streaks round the centre star, the warm scattered cloud.
set_property(GLOBAL APPEND PROPERTY DEMO_STILLS 10:200 10:570 10:1100 10:1700)

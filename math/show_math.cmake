# The show's own elementary functions, a floor of their own beside the platform: the module
# player's tables, the engine and the scenes compute with them; they include nothing.
target_sources(demo_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/show_math.cpp)

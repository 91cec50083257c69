# The show's own elementary functions: the lowest layer, below the platform, used by the
# module player's tables, the engine and the scenes alike; it includes nothing of the project.
target_sources(demo_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/functions.cpp)

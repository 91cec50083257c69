# The show's own elementary functions: in the lowest layer that computes with them (the module
# player's tables), below the engine and the scenes that use them too; they include nothing.
target_sources(demo_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/show_math.cpp)

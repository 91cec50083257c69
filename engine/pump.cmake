# The pump hook of the engine's long loops (engine/pump.h).
target_sources(demo_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/pump.cpp)

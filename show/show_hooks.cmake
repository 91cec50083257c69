# The hooks show_open installs for the middle layers (show_install_hooks, show/show.h).
target_sources(demo_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/show_hooks.cpp)

# The hooks show_main installs for the middle layers (show_install_hooks, core/main.h).
target_sources(demo_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/show_hooks.cpp)

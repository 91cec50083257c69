target_sources(demo_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/machine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vga.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bios.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dos_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_stop_guard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/extra_devices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyboard_controller.cpp)
# The real clock's wake-up needs signals and threads, which the WebAssembly build has not.
if(EMSCRIPTEN)
  target_sources(demo_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/machine_wakeup_none.cpp)
else()
  target_sources(demo_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/machine_wakeup.cpp)
endif()

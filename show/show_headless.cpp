// The show on the simulated virtual PC (see show_headless.h).
#include "show/show_headless.h"

#include <unistd.h>

#include "platform/keyboard_controller.h"
#include "show/show_machine.h"

namespace {

// Runs the show on a simulated machine, with one flag telling whether that machine is on. Boot
// sets it, and close and escape do nothing while it is clear.
bool booted;

}  // namespace

ShowConfig show_headless_config() {
  ShowConfig config{};
  config.recording = 1;
  config.idle = 1;
  return config;
}

int show_headless_boot(const char* data_dir) {
  show_headless_close();
  machine_init(show_machine_config(true, false, false));
  if (data_dir && *data_dir && chdir(data_dir) != 0) {
    // The flag is still clear here, so show_headless_close would leave the machine running.
    machine_shutdown();
    return 0;
  }
  booted = true;
  return 1;
}

int show_headless_open(const char* data_dir, const ShowConfig& config) {
  if (!show_headless_boot(data_dir)) return 0;
  if (!show_open(config)) {
    machine_shutdown();
    booted = false;
    return 0;
  }
  return 1;
}

void show_headless_close() {
  if (!booted) return;
  // The show goes first because its shutdown still uses the machine, for its clock and video mode.
  show_close();
  machine_shutdown();
  booted = false;
}

void show_headless_escape() {
  if (!booted) return;
  keyboard_host_push(0x01);  // Esc's make code
  keyboard_host_push(0x81);  // and its break code
  machine_sim_advance(0);
}

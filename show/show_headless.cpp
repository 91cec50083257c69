// The show on the simulated virtual PC (see show_headless.h).
#include "show/show_headless.h"

#include <unistd.h>

#include "gfx/font_glyphs.h"
#include "platform/machine.h"

namespace {

bool booted;

}  // namespace

ShowConfig show_headless_config() {
  ShowConfig config{};
  config.recording = 1;
  config.idle = 1;
  return config;
}

int show_headless_open(const char* data_dir, const ShowConfig& config) {
  show_headless_close();
  MachineConfig machine{};
  machine.simulated = true;
  machine.rom_font_8x8 = font_small_glyphs;
  machine_init(machine);
  if ((data_dir && *data_dir && chdir(data_dir) != 0) || !show_open(config)) {
    machine_shutdown();
    return 0;
  }
  booted = true;
  return 1;
}

void show_headless_close() {
  if (!booted) return;
  show_close();
  machine_shutdown();
  booted = false;
}

// The virtual PC's configuration as the show boots it (see show_machine.h).
#include "show/show_machine.h"

#include "gfx/font_glyphs.h"

MachineConfig show_machine_config(bool simulated, bool display, bool sound_output) {
  MachineConfig config{};
  config.simulated = simulated;
  config.display = display;
  config.sound_output = sound_output;
  config.rom_font_8x8 = font_small_glyphs;
  return config;
}

// Shared helpers of the sound tests: a simulated virtual PC with the sound card plugged in, and
// advancing its clock.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "platform/machine.h"

namespace sound_test {

constexpr MachineTime FRAME_UNITS = TIME_UNITS_PER_SECOND / 22050;  // a little under one frame

// A simulated machine with the DMA controllers and the card. BLASTER is the user's own when
// `blaster` is given, otherwise the boot default applies when `output` is true.
inline void start_machine(const char* blaster, bool output = true) {
  if (blaster)
    setenv("BLASTER", blaster, 1);
  else
    unsetenv("BLASTER");
  MachineConfig config{};
  config.simulated = true;
  config.display = false;
  config.sound_output = output;
  machine_init(config);
}

inline void advance_ms(uint32_t ms) { machine_sim_advance(MachineTime(ms) * TIME_UNITS_PER_SECOND / 1000); }
inline void advance_frames(uint64_t frames) {
  machine_sim_advance(MachineTime(frames * TIME_UNITS_PER_SECOND / 22050));
}

}  // namespace sound_test

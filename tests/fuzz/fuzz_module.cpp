// The tracker module loader on any file, then three seconds of the song through the mixer.
#include "audio/mixer.h"
#include "audio/module.h"
#include "platform/machine.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstdlib>

// Sets up one simulated machine for the whole run, then loads, renders and frees a module per
// input, so no song carries over.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  unsetenv("BLASTER");
  MachineConfig config{};
  config.simulated = true;
  machine_init(config);
  sound_init_for_recording();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = fuzz_input_file("input.s3m", data, size);
  int16_t out[315];
  if (module_start(path.c_str()) == MODULE_OK) {
    // At 70 frames a second, 315 samples each make 22050 per second; the fades start after one and
    // two seconds.
    for (int frame = 0; frame < 3 * 70; frame++) {
      sound_render(out, 315);
      if (frame == 70) module_fade_out(500);
      if (frame == 140) module_fade_in(200);
      module_take_end_flag();
    }
  }
  // Also reached when loading failed, so it must cope with a song that never started.
  module_free();
  FUZZ_CHECK(!module_is_playing());
  return 0;
}

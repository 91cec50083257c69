// The WAV loader on any file, then its sample through the mixer: played once and looped,
// faded, stopped and freed, as the scenes use them.
#include "audio/mixer.h"
#include "audio/samples.h"
#include "platform/machine.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  unsetenv("BLASTER");  // no card: the mixer runs alone and is pulled by sound_render
  MachineConfig config{};
  config.simulated = true;
  machine_init(config);
  sound_init_for_recording();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = fuzz_input_file("input.wav", data, size);
  SampleId id = sound_load(path.c_str());
  int16_t out[315];
  if (id >= 0) {
    SoundInfo info{};
    FUZZ_CHECK(sound_get_info(id, &info) == SOUND_OK);
    FUZZ_CHECK(info.length > 0 && (info.bits == 8 || info.bits == 16) && info.rate != 0);
    sound_play_ex(id, 0, 256);
    sound_play_ex(id, SOUND_FLAG_LOOP | SOUND_FLAG_NOSTEAL, 200);
    for (int frame = 0; frame < 8; frame++) sound_render(out, 315);
    sound_fade_to(id, 0, 50);
    for (int frame = 0; frame < 8; frame++) sound_render(out, 315);
    sound_get_position_ms(id);
    sound_stop_all();
    sound_free(id);
    FUZZ_CHECK(sound_active_voices() == 0);
  }
  sound_render(out, 315);
  return 0;
}

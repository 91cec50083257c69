// Cost of the software mix: four looping voices at three source rates, all of them ramping
// their volume all the time, mixed in the ring's 256-frame blocks. The "realtime" counter is
// seconds of sound mixed per second of one core.
#include <benchmark/benchmark.h>

#include "audio/voice.h"

#include <cstdlib>
#include <cstring>

namespace {

void make_slot(int id, uint32_t frames, uint32_t step) {
  SampleSlot& s = mixer.slots[id];
  s.data = static_cast<int16_t*>(std::malloc(frames * sizeof(int16_t)));
  for (uint32_t i = 0; i < frames; ++i) s.data[i] = int16_t((i * 7919u) & 0xFFFF);
  s.length = frames;
  s.step = step;
  s.rate = int32_t(uint64_t(step) * 22050 >> 16);
  s.bits = 16;
}

void BM_MixFourVoicesWithRamps(benchmark::State& state) {
  samples_free_all();
  mixer_init(22050);
  make_slot(0, 22050, 0x10000);
  make_slot(1, 44100, 0x20000);
  make_slot(2, 11025, 0x8000);
  make_slot(3, 30000, 0x15C29);  // 32000 Hz
  for (int id = 0; id < 4; ++id) voice_start(id, SOUND_FLAG_LOOP, 0);
  int16_t block[MIX_BLOCK];
  int up = 1;
  for (auto _ : state) {
    for (int id = 0; id < 4; ++id)
      if (mixer.voices[id].ramp_left == 0) voice_fade(id, up ? 220 : 30, 700 + 100 * uint32_t(id));
    up ^= 1;
    std::memset(block, 0, sizeof block);
    mix_voices(block, MIX_BLOCK);
    benchmark::DoNotOptimize(block);
  }
  state.counters["realtime"] =
      benchmark::Counter(double(state.iterations()) * MIX_BLOCK / 22050.0, benchmark::Counter::kIsRate);
  samples_free_all();
}
BENCHMARK(BM_MixFourVoicesWithRamps);

}  // namespace

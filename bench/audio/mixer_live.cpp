// The live sound path on the host's real clock: a looping sample pumped at the show's 70 Hz
// through the mixer, the DMA ring and the virtual card into a WAV file (or the device named by
// DEMO_AUDIO), for a given number of seconds. Reports the ring's underruns and, for a file,
// whether the card's output is the mixer's stream without a gap or a repeat.
//
//   bench_audio_mixer_live [seconds] [pump interval in ms]
#include "audio/mixer.h"
#include "audio/samples.h"
#include "platform/host.h"
#include "platform/host_audio.h"
#include "platform/machine.h"
#include "platform/sb16.h"
#include "support/temp_files.h"
#include "support/wav_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int SAMPLE_FRAMES = 3001;

int16_t sample_value(int i) {
  int v = int((uint32_t(i) * 2654435761u) >> 16) - 32768;
  return int16_t(v == 0 ? 1 : v);
}

bool write_sample(const std::string& path) {
  std::vector<int16_t> samples(SAMPLE_FRAMES);
  for (int i = 0; i < SAMPLE_FRAMES; ++i) samples[size_t(i)] = sample_value(i);
  return write_wav(path, WavShape{}, pcm16(samples));
}

void sleep_until(const timespec& t) {
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {}
}

// Counts the places where the played stream leaves the looping sample after its start.
long count_breaks(const std::string& path, long* frames) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;
  std::fseek(f, 44, SEEK_SET);
  std::vector<int16_t> played;
  uint8_t b[2];
  while (std::fread(b, 1, 2, f) == 2) played.push_back(int16_t(b[0] | (b[1] << 8)));
  std::fclose(f);
  *frames = long(played.size());
  size_t i = 0;
  while (i < played.size() && played[i] == 0) ++i;
  long breaks = 0;
  int phase = 0;
  for (; i < played.size(); ++i) {
    if (played[i] != sample_value(phase)) {
      ++breaks;
      // Find the sample again: the next frame that matches its place in the loop.
      int found = -1;
      for (int p = 0; p < SAMPLE_FRAMES && found < 0; ++p)
        if (played[i] == sample_value(p) && i + 1 < played.size() &&
            played[i + 1] == sample_value((p + 1) % SAMPLE_FRAMES))
          found = p;
      if (found < 0) continue;
      phase = found;
    }
    phase = (phase + 1) % SAMPLE_FRAMES;
  }
  return breaks;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  int interval_ms = argc > 2 ? std::atoi(argv[2]) : 14;
  std::string out = test_temp_path("card.wav");
  if (!std::getenv("DEMO_AUDIO")) setenv("DEMO_AUDIO", out.c_str(), 1);
  host_audio_use_sdl_device();  // DEMO_AUDIO may name a device
  int output = host_audio_open();
  MachineConfig config{};
  config.simulated = false;
  config.display = false;
  config.sound_output = output != HOST_AUDIO_NONE;
  machine_init(config);
  int r = sound_init();
  if (r != 0) {
    std::printf("sound_init: %d\n", r);
    return 1;
  }
  std::string in = test_temp_path("loop.wav");
  if (!write_sample(in)) return 1;
  SampleId id = sound_load(in.c_str());
  if (id < 0 || sound_play_ex(id, SOUND_FLAG_LOOP, 256) != SOUND_OK) return 1;

  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  long passes = long(seconds) * 1000 / interval_ms;
  for (long k = 0; k < passes; ++k) {
    sound_pump();
    t.tv_nsec += long(interval_ms) * 1000000;
    while (t.tv_nsec >= 1000000000) {
      t.tv_nsec -= 1000000000;
      ++t.tv_sec;
    }
    sleep_until(t);
  }
  Sb16Stats card = sb16_stats();
  uint32_t underruns = sound_underruns();
  sound_shutdown();
  HostAudioStats host = host_audio_stats();
  host_audio_close();
  machine_shutdown();

  std::printf("seconds %d\npump interval %d ms\nunderruns %u\ncard frames %llu\ncard blocks %u\n", seconds,
              interval_ms, underruns, (unsigned long long)card.frames_played, card.blocks);
  if (output == HOST_AUDIO_FILE && std::strcmp(std::getenv("DEMO_AUDIO"), out.c_str()) == 0) {
    long frames = 0;
    long breaks = count_breaks(out, &frames);
    std::printf("file frames %ld\nstream breaks %ld\n", frames, breaks);
  } else if (output == HOST_AUDIO_DEVICE) {
    std::printf("device underruns %u\ndevice drops %u\ndevice fill %d\ntrim %d ppm\n", host.underruns,
                host.dropped, host.fill, host.correction_ppm);
  }
  return 0;
}

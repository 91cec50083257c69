// The SDL2 device path of the host audio, on SDL's "disk" driver, which plays into a file at
// the device's own pace: the device opens, its callback drains the ring, and what it wrote is
// the card's stream.
#include <gtest/gtest.h>

#include "platform/host.h"
#include "platform/host_audio.h"
#include "support/temp_files.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(HostAudioDevice, DiskDriverPlaysTheRing) {
  std::string raw = test_temp_path("device.raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  unsetenv("DEMO_AUDIO");
  host_audio_use_sdl_device();
  int output = host_audio_open();
  if (output != HOST_AUDIO_DEVICE) GTEST_SKIP() << "SDL2 has no disk audio driver here";

  // Half a second of a rising ramp, handed over in 128-frame pieces at the card's pace.
  auto start = std::chrono::steady_clock::now();
  std::vector<int16_t> piece(128);
  int16_t next = -20000;
  for (int n = 0; n < 22050 / 2 / 128; ++n) {
    for (int16_t& v : piece) v = next++;
    host_audio_play(piece.data(), 128, 22050);
    std::this_thread::sleep_until(start + std::chrono::microseconds(int64_t(n + 1) * 128 * 1000000 / 22050));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  HostAudioStats s = host_audio_stats();
  host_audio_close();
  unsetenv("SDL_AUDIODRIVER");

  EXPECT_GT(s.frames_out, 0u);
  FILE* f = std::fopen(raw.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<int16_t> out;
  int16_t v;
  while (std::fread(&v, 2, 1, f) == 1) out.push_back(v);
  std::fclose(f);
  std::remove(raw.c_str());
  size_t i = 0;
  while (i < out.size() && out[i] == 0) ++i;
  ASSERT_LT(i, out.size()) << "the device played the ring";
  size_t run = 0;
  for (; i + 1 < out.size() && out[i + 1] != 0; ++i, ++run) {
    int d = out[i + 1] - out[i];
    ASSERT_GE(d, 0) << "frame " << run;
    ASSERT_LE(d, 2) << "frame " << run;
  }
  EXPECT_GT(run, 2000u);
}

}  // namespace

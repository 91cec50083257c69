// The SDL2 device path of the host audio, on SDL's "disk" driver, which plays into a file at
// the device's own pace: the device opens, its callback drains the ring, and what it wrote is
// the card's stream, in order and whole.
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

  // Half a second of a rising ramp, handed over in 128-frame pieces as the device takes them:
  // the ring is kept about 30 ms full (below the 50 ms at which the device cuts it back), then
  // played out until it runs dry. The device's pace and a busy machine's decide only how long
  // that takes.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  const int pieces = 22050 / 2 / 128;
  std::vector<int16_t> piece(128);
  int16_t next = -20000;
  for (int n = 0; n < pieces && std::chrono::steady_clock::now() < deadline;) {
    HostAudioStats now = host_audio_stats();
    if (now.frames_in < now.frames_taken + now.dropped + 640) {
      for (int16_t& v : piece) v = next++;
      host_audio_play(piece.data(), 128, 22050);
      ++n;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  const uint32_t dry_before = host_audio_stats().underruns;
  while (host_audio_stats().underruns == dry_before && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  HostAudioStats s = host_audio_stats();
  host_audio_close();
  unsetenv("SDL_AUDIODRIVER");
  ASSERT_EQ(s.frames_in, uint64_t(pieces) * 128) << "the device stopped taking frames";
  ASSERT_GT(s.underruns, dry_before) << "the ring was never played out";
  EXPECT_GE(s.frames_taken + s.dropped + 2, s.frames_in) << "the ring ran dry with frames in it";

  EXPECT_GT(s.frames_out, 0u);
  FILE* f = std::fopen(raw.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<int16_t> out;
  int16_t v;
  while (std::fread(&v, 2, 1, f) == 1) out.push_back(v);
  std::fclose(f);
  std::remove(raw.c_str());
  // The ramp in order: its frames, with the silence of the device's start and of any ring
  // that ran dry on a busy machine left out, rise by 0, 1 or 2 (the ratio's trim), from about
  // where it began to about where it ended; a jump forward only where the ring was cut back
  // after the device fell behind, by no more than was cut.
  std::vector<int16_t> played;
  for (int16_t v : out)
    if (v != 0) played.push_back(v);
  ASSERT_GT(played.size(), 2000u) << "the device played the ring: " << s.frames_out << " frames out, "
                                  << s.underruns << " underruns, " << s.dropped << " cut, " << out.size()
                                  << " in the file";
  uint64_t jumped = 0;
  for (size_t i = 0; i + 1 < played.size(); ++i) {
    int d = played[i + 1] - played[i];
    ASSERT_GE(d, 0) << "frame " << i;
    if (d > 2) jumped += uint64_t(d - 1);
  }
  EXPECT_LE(jumped, uint64_t(s.dropped)) << s.dropped << " frames cut back";
  EXPECT_LT(played.front(), -20000 + 64);
  EXPECT_GT(played.back(), next - 64 - int(s.dropped));
}

}  // namespace

// The host side of the card with the device's clock played by the test: over an hour of
// sound with the card's clock running fast or slow against the device, the ring's fill stays
// near its target, nothing is dropped, and the resampled stream has no gap and no repeat.
#include <gtest/gtest.h>

#include "platform/host_audio.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr uint64_t HALF = 60000;  // input frames rise by 1 for HALF frames, then fall

int16_t triangle(uint64_t k) {
  uint64_t p = k % (2 * HALF);
  return int16_t(p < HALF ? int64_t(p) - 30000 : int64_t(2 * HALF - 1 - p) - 30000);
}

struct DriftCase {
  int32_t card_ppm;  // how much faster the card's clock runs than the device's
  uint32_t device_rate;
  uint32_t seconds;
};

class HostAudioDrift : public ::testing::TestWithParam<DriftCase> {};

TEST_P(HostAudioDrift, NoGapNoRepeatNoDrift) {
  const DriftCase& c = GetParam();
  ASSERT_EQ(host_audio_open_pull(int(c.device_rate)), HOST_AUDIO_PULL);
  const uint32_t callback = 256;  // device frames per callback
  uint64_t device_frames = 0, card_frames = 0;
  const uint64_t total = uint64_t(c.device_rate) * c.seconds;
  std::vector<int16_t> push(128), out(callback);
  int16_t previous = 0;
  bool started = false;
  uint64_t anomalies = 0, checked = 0, turns = 0;
  int direction = 0;
  int32_t min_fill = 1 << 30, max_fill = 0;
  while (device_frames < total) {
    // The card hands over 128 frames whenever its clock has played them.
    unsigned __int128 due = (unsigned __int128)device_frames * 22050 * (1000000 + c.card_ppm) /
                            (uint64_t(c.device_rate) * 1000000);
    while (card_frames + 128 <= uint64_t(due)) {
      for (int i = 0; i < 128; ++i) push[size_t(i)] = triangle(card_frames + uint64_t(i));
      host_audio_play(push.data(), 128, 22050);
      card_frames += 128;
    }
    host_audio_pull(out.data(), callback);
    device_frames += callback;
    HostAudioStats s = host_audio_stats();
    if (device_frames > uint64_t(c.device_rate) * 5) {  // settled after a few seconds
      if (s.fill < min_fill) min_fill = s.fill;
      if (s.fill > max_fill) max_fill = s.fill;
    }
    for (int16_t v : out) {
      if (!started) {
        started = v != 0;
        previous = v;
        continue;
      }
      int32_t d = int32_t(v) - int32_t(previous);
      // Slope 1 in and a ratio within 1 % of 22050 / rate out: every step moves by at most 2;
      // a skipped or repeated piece would jump, or turn the slope round between two turns.
      if (d > 2 || d < -2) ++anomalies;
      int sign = d > 0 ? 1 : d < 0 ? -1 : 0;
      if (sign != 0 && sign != direction) {
        if (direction != 0) ++turns;
        direction = sign;
      }
      ++checked;
      previous = v;
    }
  }
  HostAudioStats s = host_audio_stats();
  host_audio_close();
  EXPECT_TRUE(started);
  EXPECT_GT(checked, total - uint64_t(c.device_rate));
  EXPECT_EQ(anomalies, 0u);
  uint64_t consumed = s.frames_in - uint64_t(s.fill);
  EXPECT_LE(turns, consumed / HALF + 1) << "the slope turns only at the triangle's corners";
  EXPECT_EQ(s.underruns, 0u);
  EXPECT_EQ(s.dropped, 0u);
  EXPECT_GT(min_fill, 512 - 300) << "the fill stays near its target of 512 frames";
  EXPECT_LT(max_fill, 512 + 300);
  // The trim settles on the clocks' difference (a 22050 Hz device needs exactly it).
  if (c.device_rate == 22050) {
    EXPECT_NEAR(s.correction_ppm, c.card_ppm, 400);
  }
}

INSTANTIATE_TEST_SUITE_P(Clocks, HostAudioDrift,
                         ::testing::Values(DriftCase{3000, 22050, 3600}, DriftCase{-3000, 22050, 3600},
                                           DriftCase{500, 48000, 1200}, DriftCase{-800, 44100, 1200}),
                         [](const ::testing::TestParamInfo<DriftCase>& info) {
                           const DriftCase& c = info.param;
                           return std::string(c.card_ppm < 0 ? "slow" : "fast") +
                                  std::to_string(c.card_ppm < 0 ? -c.card_ppm : c.card_ppm) + "ppm_" +
                                  std::to_string(c.device_rate) + "Hz";
                         });

}  // namespace

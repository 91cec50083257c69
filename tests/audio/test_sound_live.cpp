// The live path end to end: a looping sample mixed by the pump, written into the DMA ring,
// read by the virtual DMA controller and played by the virtual card into a WAV file, decoded by
// ffmpeg and compared frame for frame with what the mixer must produce.
#include <gtest/gtest.h>

#include "audio/mixer.h"
#include "audio/ring.h"
#include "audio/samples.h"
#include "platform/host_audio.h"
#include "platform/dma.h"
#include "platform/sb16.h"
#include "tests/audio/sound_support.h"
#include "support/temp_files.h"
#include "support/wav_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace sound_test;

namespace {

constexpr int SAMPLE_FRAMES = 3001;  // prime to the ring and the block: no alignment hides a slip

int16_t sample_value(int i) {
  int v = int((uint32_t(i) * 2654435761u) >> 16) - 32768;
  return int16_t(v == 0 ? 1 : v);
}

// Decodes a WAV file with ffmpeg into mono 16-bit frames; false when ffmpeg is missing.
bool ffmpeg_decode(const std::string& path, std::vector<int16_t>* frames) {
  std::string cmd = "ffmpeg -v error -i '" + path + "' -f s16le -acodec pcm_s16le - 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return false;
  int16_t buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, sizeof(int16_t), 4096, p)) > 0)
    frames->insert(frames->end(), buffer, buffer + n);
  return pclose(p) == 0;
}

struct LiveCase {
  const char* blaster;
  int bits;
};

class SoundLive : public ::testing::TestWithParam<LiveCase> {};

TEST_P(SoundLive, CardPlaysExactlyWhatTheMixerMade) {
  const LiveCase& c = GetParam();
  std::string out = test_temp_path(std::string("card") + std::to_string(c.bits) + ".wav");
  setenv("DEMO_AUDIO", out.c_str(), 1);
  ASSERT_EQ(host_audio_open(), HOST_AUDIO_FILE);
  start_machine(c.blaster, true);
  ASSERT_EQ(sound_init(), 0);
  ASSERT_EQ(sound_output_bits(), c.bits);

  std::vector<int16_t> data(SAMPLE_FRAMES);
  for (int i = 0; i < SAMPLE_FRAMES; ++i) data[size_t(i)] = sample_value(i);
  SampleId id = sound_load(test_temp_file("live.wav", wav_bytes(WavShape{}, pcm16(data))).c_str());
  ASSERT_GE(id, 0);
  ASSERT_EQ(sound_play_ex(id, SOUND_FLAG_LOOP, 256), SOUND_OK);

  // Pump at uneven intervals of 3..45 ms, as frames of varying cost would, for 11 s.
  uint64_t elapsed_us = 0;
  uint32_t seed = 12345;
  while (elapsed_us < 11000000) {
    seed = seed * 1103515245u + 12345u;
    uint32_t us = 3000 + (seed >> 8) % 42000;
    machine_sim_advance(MachineTime(us) * TIME_UNITS_PER_SECOND / 1000000);
    elapsed_us += us;
    sound_pump();
  }
  Sb16Stats card = sb16_stats();
  EXPECT_EQ(sound_underruns(), 0u);
  EXPECT_EQ(card.blocks, sound_ring.irq_count) << "one interrupt per block played";
  EXPECT_EQ(card.irqs_raised, card.blocks);
  EXPECT_EQ(card.blocks, uint32_t(card.frames_played / 2048));
  EXPECT_EQ(card.stalled_units, 0u);
  sound_shutdown();
  host_audio_close();
  unsetenv("DEMO_AUDIO");

  std::vector<int16_t> played;
  if (!ffmpeg_decode(out, &played)) GTEST_SKIP() << "ffmpeg is not available to decode " << out;
  ASSERT_EQ(played.size(), card.frames_played);
  size_t first = 0;
  while (first < played.size() && played[first] == 0) ++first;
  ASSERT_LT(first, size_t(22050 / 10)) << "sound starts with the first pump";
  size_t heard = played.size() - first;
  EXPECT_GE(heard, size_t(10 * 22050));
  for (size_t i = 0; i < heard; ++i) {
    int16_t v = data[i % SAMPLE_FRAMES];
    int16_t expected = c.bits == 16 ? v : int16_t((((int32_t(v) + 32768) >> 8) - 128) * 256);
    ASSERT_EQ(played[first + i], expected) << "frame " << i << " after the start";
  }
}

// Recording with a card: the recorder pulls 315 frames per tick with sound_render, and the
// card echoes exactly those frames.
TEST(SoundLiveRecording, CardEchoesTheRenderedFrames) {
  std::string out = test_temp_path("echo.wav");
  setenv("DEMO_AUDIO", out.c_str(), 1);
  ASSERT_EQ(host_audio_open(), HOST_AUDIO_FILE);
  start_machine(nullptr, true);
  ASSERT_EQ(sound_init_for_recording(), 0);
  ASSERT_TRUE(sound_live_card_recording());
  std::vector<int16_t> data(SAMPLE_FRAMES);
  for (int i = 0; i < SAMPLE_FRAMES; ++i) data[size_t(i)] = sample_value(i);
  SampleId id = sound_load(test_temp_file("echo_in.wav", wav_bytes(WavShape{}, pcm16(data))).c_str());
  ASSERT_GE(id, 0);
  ASSERT_EQ(sound_play_ex(id, SOUND_FLAG_LOOP, 200), SOUND_OK);

  std::vector<int16_t> rendered, block(315);
  sound_render(block.data(), 315);  // one tick of lead, as a paced recorder keeps
  rendered.insert(rendered.end(), block.begin(), block.end());
  for (int tick = 0; tick < 700; ++tick) {
    sound_render(block.data(), 315);
    rendered.insert(rendered.end(), block.begin(), block.end());
    machine_sim_advance(TIME_UNITS_PER_SECOND / 70);
    ASSERT_LE(sound_queued_frames(), 2u * 315 + 2);
  }
  sound_pump();  // does nothing while recording
  EXPECT_EQ(sound_underruns(), 0u);
  sound_shutdown();
  host_audio_close();
  unsetenv("DEMO_AUDIO");

  std::vector<int16_t> played;
  if (!ffmpeg_decode(out, &played)) GTEST_SKIP() << "ffmpeg is not available to decode " << out;
  size_t first = 0;
  while (first < played.size() && played[first] == 0) ++first;
  ASSERT_LT(first, size_t(64));
  size_t heard = played.size() - first;
  ASSERT_GE(heard, size_t(700 * 315));
  ASSERT_LE(heard, rendered.size());
  for (size_t i = 0; i < heard; ++i) ASSERT_EQ(played[first + i], rendered[i]) << "frame " << i;
}

// The end of the card's sound: what is queued fades out over the release time, then only
// silence reaches the output, so stopping the card leaves no step larger than the sound's own
// (a 440 Hz sine near full scale: about 2500 between neighbouring frames).
TEST_P(SoundLive, EndsInSilenceWithoutAStep) {
  const LiveCase& c = GetParam();
  std::string out = test_temp_path(std::string("end") + std::to_string(c.bits) + ".wav");
  setenv("DEMO_AUDIO", out.c_str(), 1);
  ASSERT_EQ(host_audio_open(), HOST_AUDIO_FILE);
  start_machine(c.blaster, true);
  ASSERT_EQ(sound_init(), 0);
  std::vector<int16_t> sine(2205);  // 44 whole periods, so the loop has no seam
  for (size_t i = 0; i < sine.size(); ++i) sine[i] = int16_t(std::lround(20000 * std::sin(2 * M_PI * 440 * double(i) / 22050)));
  int own_step = 0;
  for (size_t i = 0; i < sine.size(); ++i) own_step = std::max(own_step, std::abs(sine[(i + 1) % sine.size()] - sine[i]));
  SampleId id = sound_load(test_temp_file("sine.wav", wav_bytes(WavShape{}, pcm16(sine))).c_str());
  ASSERT_GE(id, 0);
  ASSERT_EQ(sound_play_ex(id, SOUND_FLAG_LOOP, 256), SOUND_OK);
  for (int i = 0; i < 50; ++i) {
    advance_ms(10);
    sound_pump();
  }
  ASSERT_TRUE(sound_fade_out());
  int waited = 0;
  for (; !sound_fade_played() && waited < 300; ++waited) advance_ms(1);
  EXPECT_LT(waited, 20) << "the fade is heard within a few ms";
  advance_ms(30);  // the card plays on through silence until it is stopped
  sound_shutdown();
  host_audio_close();
  unsetenv("DEMO_AUDIO");

  std::vector<int16_t> played;
  if (!ffmpeg_decode(out, &played)) GTEST_SKIP() << "ffmpeg is not available to decode " << out;
  ASSERT_GT(played.size(), size_t(22050 / 2));
  size_t last = played.size();
  while (last > 0 && played[last - 1] == 0) --last;
  EXPECT_GE(played.size() - last, size_t(22050 / 100)) << "the output ends in silence";
  ASSERT_GT(last, size_t(2000));
  int worst = std::abs(played[last - 1]);
  for (size_t i = last - 2000; i < last; ++i) worst = std::max(worst, std::abs(played[i + 1] - played[i]));
  EXPECT_LE(worst, own_step + (c.bits == 8 ? 256 : 0)) << "the sound broke off";
}

INSTANTIATE_TEST_SUITE_P(Widths, SoundLive,
                         ::testing::Values(LiveCase{nullptr, 16}, LiveCase{"A220 I7 D3", 8}),
                         [](const ::testing::TestParamInfo<LiveCase>& info) {
                           return "bits" + std::to_string(info.param.bits);
                         });

}  // namespace

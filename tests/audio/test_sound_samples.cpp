// The sample interface's result codes with sound off and on (the mixer-only recording mode,
// which needs no card), its error mapping, and the millisecond conversions.
#include <gtest/gtest.h>

#include "audio/mixer.h"
#include "audio/samples.h"
#include "tests/audio/sound_support.h"
#include "support/temp_files.h"
#include "support/wav_file.h"

#include <vector>

using namespace sound_test;

namespace {

std::string wav_of(const char* name, uint32_t frames, uint32_t rate) {
  WavShape shape;
  shape.rate = rate;
  // A constant nonzero level, so a rendered frame can be compared with 1000 directly.
  std::vector<int16_t> data(frames, 1000);
  return test_temp_file(name, wav_bytes(shape, pcm16(data)));
}

TEST(SoundSamples, ErrorCodeTable) {
  // The index is the internal code without its sign, as wav_load and voice_start return it; the
  // value is the code that callers see. Codes with no entry of their own, including those out of
  // range, give 2.
  const int expected[] = {0, 3, 4, 4, 2, 6, 7, 8, 2, 2};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(sound_error_code(i), expected[i]) << i;
  EXPECT_EQ(sound_error_code(-1), 2);
}

TEST(SoundSamples, FramesToMs) {
  EXPECT_EQ(frames_to_ms(22050, 22050), 1000u);
  EXPECT_EQ(frames_to_ms(33075, 11025), 3000u);
  EXPECT_EQ(frames_to_ms(100, 0), 0u);
  // Multiplying by 1000 first would overflow 32 bits from 4294968 frames on, so whole seconds and
  // the rest are converted apart: 194783 seconds and 2145 frames, which are 97 ms, give 194783097.
  EXPECT_EQ(frames_to_ms(0xFFFFFFFFu, 22050), 194783u * 1000 + (0xFFFFFFFFu % 22050) * 1000 / 22050);
}

TEST(SoundSamples, SoundOff) {
  start_machine(nullptr, false);
  // Sound may still be on from an earlier test, so it is shut down to start from a known state.
  sound_shutdown();
  std::string path = wav_of("off.wav", 100, 22050);
  EXPECT_EQ(sound_load(path.c_str()), -1);
  EXPECT_EQ(sound_play(0), SOUND_UNAVAILABLE);
  EXPECT_EQ(sound_play_ex(0, SOUND_FLAG_LOOP, 100), SOUND_UNAVAILABLE);
  SoundInfo info{};
  EXPECT_EQ(sound_get_info(0, &info), SOUND_UNAVAILABLE);
  EXPECT_EQ(sound_get_volume(0), 0);
  EXPECT_EQ(sound_is_playing(0), 0);
  EXPECT_EQ(sound_get_position_ms(0), 0u);
  EXPECT_EQ(sound_active_voices(), 0);
  // These return nothing; the test is that they can be called with sound off and do no harm.
  sound_stop(0);
  sound_set_volume(0, 10);
  sound_fade_to(0, 10, 100);
  sound_stop_all();
  sound_free(0);
  // Nonzero values, so the zeros afterwards prove that the buffer was written.
  int16_t out[4] = {1, 2, 3, 4};
  sound_render(out, 4);
  EXPECT_EQ(out[0] | out[1] | out[2] | out[3], 0) << "render with sound off gives zeros";
  EXPECT_EQ(sound_init(), 1) << "no BLASTER, no output: no card";
  // The failed init has not switched sound on, so loading is refused as before.
  EXPECT_EQ(sound_load(path.c_str()), -1);
}

class SoundOn : public ::testing::Test {
 protected:
  void SetUp() override {
    start_machine(nullptr, false);
    // A result of 1 means that no card was found, as in SoundOff, but here the mixer is usable all
    // the same.
    ASSERT_EQ(sound_init_for_recording(), 1);  // no card: the mixer runs alone
    ASSERT_EQ(sound_output_bits(), 16);
  }
  void TearDown() override { sound_shutdown(); }
};

TEST_F(SoundOn, LoadCodes) {
  // Load errors are negated codes because results from 0 up are sample ids.
  EXPECT_EQ(sound_load(test_temp_path("nothing.wav").c_str()), -SOUND_CANNOT_OPEN);
  EXPECT_EQ(sound_load(test_temp_file("text.wav", {'t', 'e', 'x', 't', '\n'}).c_str()), -SOUND_BAD_FORMAT);
  std::string path = wav_of("one.wav", 10, 22050);
  // Loading the same file again takes a new slot each time, so one path is enough to fill all 32.
  for (int i = 0; i < 32; ++i) ASSERT_EQ(sound_load(path.c_str()), i);
  EXPECT_EQ(sound_load(path.c_str()), -SOUND_NO_SLOT);
}

TEST_F(SoundOn, PlayCodes) {
  EXPECT_EQ(sound_play(-3), SOUND_BAD_SAMPLE);
  EXPECT_EQ(sound_play_ex(-3, 0, 256), SOUND_BAD_SAMPLE);
  EXPECT_EQ(sound_play(5), SOUND_BAD_SAMPLE) << "an empty slot";
  SoundInfo info{};
  EXPECT_EQ(sound_get_info(-3, &info), SOUND_BAD_SAMPLE);
  EXPECT_EQ(sound_get_volume(-3), 0);
  EXPECT_EQ(sound_get_position_ms(-3), 0u);
  sound_stop(-3);
  sound_free(-3);

  std::string path = wav_of("loop.wav", 1000, 22050);
  SampleId loops[4];
  for (SampleId& id : loops) {
    id = sound_load(path.c_str());
    ASSERT_GE(id, 0);
    // The loops start at volume 0 and nothing is rendered, so their fades have not moved yet. They
    // must hold their voices against the one-shot even so.
    ASSERT_EQ(sound_play_ex(id, SOUND_FLAG_LOOP | SOUND_FLAG_NOSTEAL, 0), SOUND_OK);
    sound_fade_to(id, 200, 2000);
  }
  SampleId shot = sound_load(path.c_str());
  EXPECT_EQ(sound_play(shot), SOUND_NO_VOICE);
  EXPECT_EQ(sound_active_voices(), 4);
  // A fade to 0 over 0 ms stops the voice at once and lifts its protection, which gives the
  // one-shot a voice.
  sound_fade_to(loops[0], 0, 0);
  EXPECT_EQ(sound_active_voices(), 3);
  EXPECT_EQ(sound_play(shot), SOUND_OK);
  sound_stop_all();
  EXPECT_EQ(sound_active_voices(), 0);
}

TEST_F(SoundOn, InfoAndDurations) {
  SampleId a = sound_load(wav_of("a.wav", 22050, 22050).c_str());
  SampleId b = sound_load(wav_of("b.wav", 33075, 11025).c_str());
  SoundInfo info{};
  ASSERT_EQ(sound_get_info(a, &info), SOUND_OK);
  EXPECT_EQ(info.rate, 22050);
  EXPECT_EQ(info.bits, 16);
  EXPECT_EQ(info.length, 22050);
  EXPECT_EQ(info.duration, 1000);
  ASSERT_EQ(sound_get_info(b, &info), SOUND_OK);
  // The duration follows the file's own rate: 33075 / 11025 is 3 seconds, where the 22050 Hz
  // output rate would give 1.5.
  EXPECT_EQ(info.duration, 3000);
  EXPECT_EQ(info.rate, 11025);
}

TEST_F(SoundOn, PositionVolumeAndEnd) {
  SampleId id = sound_load(wav_of("pos.wav", 22050, 22050).c_str());  // one second
  ASSERT_EQ(sound_play(id), SOUND_OK);
  // Half a second of output, so the first render leaves the voice at frame 11025, which is 500 ms.
  std::vector<int16_t> buffer(22050 / 2);
  sound_render(buffer.data(), uint32_t(buffer.size()));
  EXPECT_EQ(sound_is_playing(id), 1);
  EXPECT_EQ(sound_get_position_ms(id), 500u);
  EXPECT_EQ(buffer[100], 1000) << "render mixes under recording";
  sound_render(buffer.data(), uint32_t(buffer.size()));
  // After 22050 frames the voice is at its end but still active; one more frame makes the mixer
  // notice and stop it.
  sound_render(buffer.data(), 1);
  EXPECT_EQ(sound_is_playing(id), 0);
  EXPECT_EQ(sound_get_position_ms(id), 0u) << "its only voice has ended";

  // Volumes are clamped to 0..256: 300 becomes 256, and -5 below becomes 0. Both voices play the
  // same sample, which is how the newest can be told from the older one.
  ASSERT_EQ(sound_play_ex(id, 0, 300), SOUND_OK);
  EXPECT_EQ(sound_get_volume(id), 256);
  ASSERT_EQ(sound_play_ex(id, 0, -5), SOUND_OK);
  EXPECT_EQ(sound_get_volume(id), 0) << "the newest voice of the sample answers";
  EXPECT_EQ(sound_is_playing(id), 1) << "silent but active";
  sound_set_volume(id, 77);
  EXPECT_EQ(sound_get_volume(id), 77);
  sound_free(id);
  EXPECT_EQ(sound_active_voices(), 0) << "freeing stops its voices";
  EXPECT_EQ(sound_play(id), SOUND_BAD_SAMPLE);
}

}  // namespace

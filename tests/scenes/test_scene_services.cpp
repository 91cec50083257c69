// Scene runtime services: the fade curve, the common set-up and tear-down (what they load,
// seed and free) and the snapshot slots. Runs on a simulated PC with the mixer alone and a
// key-click WAV made here, in a folder of the test's own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "audio/mixer.h"
#include "core/present.h"
#include "scenes/scene_services.h"
#include "engine/numeric.h"
#include "gfx/font.h"
#include "gfx/palette.h"
#include "platform/machine.h"
#include "support/temp_files.h"
#include "support/wav_file.h"

namespace {

TEST(SceneServices, FadeLevel) {
  struct Row {
    int phase;
    uint32_t permille;
    int level;
  } rows[] = {{0, 500, 128}, {2, 500, 128}, {2, 0, 256}, {1, 999, 256}, {0, 999, 255},
              {0, 0, 0},     {2, 999, 1},   {1, 0, 256}, {7, 300, 256}};
  for (const Row& r : rows)
    EXPECT_EQ(fade_level(r.phase, r.permille), r.level) << r.phase << " " << r.permille;
}

// A 16-bit mono PCM WAV of a few samples.
std::vector<uint8_t> click() {
  std::vector<int16_t> samples(64);
  for (size_t i = 0; i < samples.size(); i++) samples[i] = int16_t((i & 8) ? 8000 : -8000);
  return pcm16(samples);
}

class SceneServicesRun : public ::testing::Test {
 protected:
  std::string dir;
  char old_cwd[4096];

  void SetUp() override {
    MachineConfig config{};
    config.simulated = true;
    machine_init(config);
    sound_init_for_recording();  // no card: the mixer runs alone, samples load
    ASSERT_EQ(alloc_back_buffer(), 1);
    ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
    dir = test_temp_path(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir + "/audios").c_str(), 0755), 0);
    ASSERT_TRUE(write_wav(dir + "/audios/touche.wav", WavShape{}, click()));
    ASSERT_EQ(chdir(dir.c_str()), 0);
  }
  void TearDown() override {
    scene_end_common();
    sound_shutdown();
    ASSERT_EQ(chdir(old_cwd), 0);
    std::remove((dir + "/audios/touche.wav").c_str());
    rmdir((dir + "/audios").c_str());
    rmdir(dir.c_str());
    machine_shutdown();
  }
};

TEST_F(SceneServicesRun, BeginSeedsLoadsOnceAndEndFreesAll) {
  caption_level = 77;
  scene_begin_common(0);
  EXPECT_EQ(random_state(), 1u);
  EXPECT_EQ(next_xorshift(), 270369u);
  EXPECT_EQ(caption_level, 0);
  EXPECT_TRUE(sine_table_256_built);
  EXPECT_EQ(sin1024(256), 256);
  ASSERT_NE(text_style_small.font, nullptr);
  ASSERT_NE(text_style_medium.font, nullptr);
  ASSERT_NE(text_style_large.font, nullptr);
  ASSERT_GE(key_click_sample, 0);
  const Font* small = text_style_small.font;
  const Font* medium = text_style_medium.font;
  const Font* large = text_style_large.font;
  SampleId click = key_click_sample;

  // Second scene start: nothing is loaded again, only the seed and the caption level change.
  caption_level = 200;
  scene_begin_common(803008);
  EXPECT_EQ(random_state(), 803008u);
  EXPECT_EQ(caption_level, 0);
  EXPECT_EQ(text_style_small.font, small);
  EXPECT_EQ(text_style_medium.font, medium);
  EXPECT_EQ(text_style_large.font, large);
  EXPECT_EQ(key_click_sample, click);
  play_key_click();

  snapshot_save(0);
  scene_end_common();
  EXPECT_EQ(text_style_small.font, nullptr);
  EXPECT_EQ(text_style_medium.font, nullptr);
  EXPECT_EQ(text_style_large.font, nullptr);
  EXPECT_EQ(key_click_sample, -1);
  const uint8_t *frame = nullptr, *palette = nullptr;
  EXPECT_EQ(snapshot_get(0, &frame, &palette), 0);
  play_key_click();    // harmless without a sample
  scene_end_common();  // and harmless twice

  // A show that starts over loads everything again.
  scene_begin_common(45265);
  EXPECT_NE(text_style_small.font, nullptr);
  EXPECT_NE(text_style_medium.font, nullptr);
  EXPECT_NE(text_style_large.font, nullptr);
  EXPECT_GE(key_click_sample, 0);
}

TEST_F(SceneServicesRun, MissingClickStaysSilent) {
  // Relative data paths are looked up beside the program first.
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    std::string beside(exe, (size_t)n);
    beside = beside.substr(0, beside.rfind('/')) + "/audios/touche.wav";
    if (access(beside.c_str(), F_OK) == 0)
      GTEST_SKIP() << "a key click lies beside the test program: " << beside;
  }
  std::remove((dir + "/audios/touche.wav").c_str());
  scene_begin_common(1);
  EXPECT_LT(key_click_sample, 0);
  play_key_click();
}

TEST_F(SceneServicesRun, Snapshots) {
  const uint8_t* untouched = reinterpret_cast<const uint8_t*>(&dir);
  const uint8_t *frame = untouched, *palette = untouched;
  for (int slot : {-1, 0, 5, 11, 12}) EXPECT_EQ(snapshot_get(slot, &frame, &palette), 0) << slot;
  EXPECT_EQ(frame, untouched);
  EXPECT_EQ(palette, untouched);

  for (int i = 0; i < SCREEN_BYTES; i++) back_buffer[i] = (uint8_t)(i * 13);
  for (int i = 0; i < PALETTE_BYTES; i++) current_palette[i] = (uint8_t)(i % 64);
  snapshot_save(12);
  snapshot_save(-1);
  for (int slot = 0; slot < SNAPSHOT_SLOTS; slot++)
    EXPECT_EQ(snapshot_get(slot, &frame, &palette), 0) << slot;

  snapshot_save(3);
  ASSERT_EQ(snapshot_get(3, &frame, &palette), 1);
  EXPECT_EQ(std::memcmp(frame, back_buffer, SCREEN_BYTES), 0);
  EXPECT_EQ(std::memcmp(palette, current_palette, PALETTE_BYTES), 0);
  EXPECT_EQ(snapshot_get(4, &frame, &palette), 0);

  // A later save overwrites the slot; the copy does not follow the back buffer by itself.
  std::memset(back_buffer, 9, SCREEN_BYTES);
  EXPECT_EQ(frame[1], 13);
  snapshot_save(3);
  ASSERT_EQ(snapshot_get(3, &frame, &palette), 1);
  EXPECT_EQ(frame[1], 9);

  snapshot_save(11);
  scene_end_common();
  for (int slot = 0; slot < SNAPSHOT_SLOTS; slot++)
    EXPECT_EQ(snapshot_get(slot, &frame, &palette), 0) << slot;
}

}  // namespace

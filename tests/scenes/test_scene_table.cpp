// What holds for every scene, as one table over the thirteen: a frame is a function of the
// scene's elapsed time (a second visit and a run that fell behind draw the same frame); the end
// step leaves no voice playing and nothing allocated; scenes 1 to 12 save their snapshot slot;
// the interface colours 240..255 are only ever the fixed table at the frame's fade (or what
// the screen showed before the scene set a palette).
#include <cstring>
#include <vector>

#include "audio/samples.h"
#include "core/present.h"
#include "scenes/scene_services.h"
#include "show/sequencer.h"
#include "gfx/palette.h"
#include "scenes/scene_kit.h"
#include "tests/scenes/scene_fixture.h"

namespace {

struct SceneRow {
  int scene;
  // A frame drawn after the clock jumped (frames dropped) equals the one drawn in a full run.
  // Scenes whose picture follows its own history (a smoothed camera, colours turned one step per
  // frame) say no and why.
  bool stall_free;
};

const SceneRow rows[] = {
    {1, true},
    // The glows follow the breath sample's own play position, which a stalled clock does not move.
    {2, false},
    // Its camera chases the fifth comet smoothly from the fifth line on.
    {3, false},
    {4, true},
    // Its two colour bands turn one step every other drawn frame: their place is the frames' count.
    {5, false},
    // Its plasma entries turn one step per drawn frame.
    {6, false},
    {7, true},
    {8, true},
    // Its camera chases the probe smoothly, frame by frame.
    {9, false},
    // Its "AUTRES" colour (entry 36) keeps the value the label's fade last gave it after caption
    // line 1, so a run that skipped that line shows the unused entry brighter.
    {10, false},
    {11, true},
    // The impact's flash and shaken zoom count from the frame the impact was drawn on; a run that
    // skips the probes' flight has no impact at all.
    {12, false},
    {13, true},
};

// A few elapsed ticks on which the scene draws, spread over its run and its fade-out.
std::vector<uint32_t> marks(int scene) {
  const SceneTiming& t = scene_timing_of(scene - 1);
  std::vector<uint32_t> out;
  for (uint32_t m : {t.duration / 4, t.duration / 2, 3 * t.duration / 4, t.duration - 3})
    out.push_back(m / t.step * t.step);
  return out;
}

struct Picture {
  std::vector<uint8_t> frame, palette;
  bool operator==(const Picture& o) const { return frame == o.frame && palette == o.palette; }
};

// 1 when entries 241..255 are the interface table at one fade and 240 at a level not above it.
bool interface_colours_intact(const uint8_t* palette) {
  const uint8_t* table = palette_interface_colours;
  for (int fade = 0; fade <= 256; fade++) {
    bool match = true;
    for (int i = 3; i < PALETTE_UI_COUNT * 3 && match; i++)
      match = palette[PALETTE_UI_FIRST * 3 + i] == ((table[i] * fade) >> 8);
    if (!match) continue;
    for (int k = 0; k <= fade; k++) {
      bool caption = true;
      for (int c = 0; c < 3 && caption; c++)
        caption = palette[PALETTE_UI_FIRST * 3 + c] == ((table[c] * k) >> 8);
      if (caption) return true;
    }
  }
  return false;
}

class EveryScene : public scenetest::SceneTest, public ::testing::WithParamInterface<SceneRow> {
 protected:
  Picture picture() const {
    return {std::vector<uint8_t>(frame(), frame() + SCREEN_BYTES),
            std::vector<uint8_t>(palette(), palette() + PALETTE_BYTES)};
  }
};

}  // namespace

TEST_P(EveryScene, EndsCleanAndSavesItsSnapshot) {
  const int n = GetParam().scene;
  // The services that live across scenes exist already, as they do after the show's first scene,
  // and the scene's slot holds a picture the scene must overwrite.
  scene_begin_common(1);
  const int slot = n - 1;
  if (n <= SNAPSHOT_SLOTS) {
    std::memset(back_buffer, 0xEE, SCREEN_BYTES);
    snapshot_save(slot);
  }
  clear_sounds();
  const size_t heap_before = scenetest::heap_in_use();
  const uint32_t unbuilt_before = scene_unbuilt_frames;

  uint8_t before[PALETTE_BYTES];  // what the DAC showed when the scene began
  std::memcpy(before, palette_current(), PALETTE_BYTES);
  start_scene(n);
  int bad_palettes = 0, first_bad = -1;
  uint32_t e;
  do {
    e = elapsed();
    pass();
    bool untouched = std::memcmp(palette() + PALETTE_UI_FIRST * 3, before + PALETTE_UI_FIRST * 3,
                                 PALETTE_UI_COUNT * 3) == 0;
    if (!untouched && !interface_colours_intact(palette()) && bad_palettes++ == 0) first_bad = int(e);
  } while (scene_driver_states[n - 1].started);
  const size_t heap_after = scenetest::heap_in_use();  // before any failure report allocates
  const int voices = sound_active_voices();
  EXPECT_EQ(bad_palettes, 0) << "the interface colours changed, first at elapsed " << first_bad;

  EXPECT_EQ(voices, 0) << "a voice still plays after the end step";
  if (n <= SNAPSHOT_SLOTS)
    EXPECT_EQ(heap_after, heap_before) << "the scene left memory allocated";
  else
    EXPECT_LE(heap_after, heap_before) << "the scene left memory allocated";
  for (const scenetest::SoundRecord& load : sounds()) {
    if (load.call != SOUND_CALL_LOAD || load.result < 0 || load.scene != n) continue;
    bool freed = false;
    for (const scenetest::SoundRecord& r : sounds())
      freed |= r.call == SOUND_CALL_FREE && r.id == load.id && r.scene == n && &r > &load;
    EXPECT_TRUE(freed) << load.file << " was not freed";
  }

  if (n > SNAPSHOT_SLOTS) return;
  if (scene_unbuilt_frames != unbuilt_before) GTEST_SKIP() << "scene " << n << " is not drawn yet";
  const uint8_t *saved, *saved_palette;
  ASSERT_TRUE(snapshot(slot, &saved, &saved_palette));
  std::vector<uint8_t> pattern(SCREEN_BYTES, 0xEE);
  EXPECT_NE(std::memcmp(saved, pattern.data(), SCREEN_BYTES), 0) << "slot " << slot << " was not saved";
}

TEST_P(EveryScene, FramesFollowElapsedTimeOnly) {
  const int n = GetParam().scene;
  const std::vector<uint32_t> at = marks(n);
  std::vector<Picture> first;
  start_scene(n);
  for (uint32_t m : at) {
    run_to(m);
    first.push_back(picture());
  }

  start_scene(n);  // a second visit, as the live show makes when it loops
  for (size_t i = 0; i < at.size(); i++) {
    run_to(at[i]);
    EXPECT_TRUE(picture() == first[i]) << "second visit differs at elapsed " << at[i];
  }

  if (!GetParam().stall_free) return;
  for (size_t i = 0; i < at.size(); i++) {
    start_scene(n);
    pass();  // the begin step
    stall(at[i] - 1);
    pass();
    EXPECT_TRUE(picture() == first[i]) << "after a stall the frame at elapsed " << at[i] << " differs";
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, EveryScene, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<SceneRow>& info) {
                           return "Scene" + std::to_string(info.param.scene);
                         });

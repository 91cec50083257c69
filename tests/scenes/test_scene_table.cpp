// What holds for every scene, as one table over the thirteen: a frame is a function of the
// scene's elapsed time (a second visit and a run that fell behind draw the same frame); the end
// step leaves no voice playing and nothing allocated; scenes 1 to 12 save their snapshot slot;
// the interface colours 240..255 are only ever the fixed table at the frame's fade (or what
// the screen showed before the scene set a palette). And the scenes' sound cues as one table of
// (scene, file, call, ticks) rows with their looped ambiences, checked on one whole run of each
// scene.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "audio/samples.h"
#include "audio/voice.h"
#include "core/present.h"
#include "scenes/scene_services.h"
#include "show/sequencer.h"
#include "gfx/palette.h"
#include "scenes/scene_kit.h"
#include "tests/scenes/scene_fixture.h"

namespace {

// The scenes whose picture follows its own history (a smoothed camera, colours turned one step
// per frame), so that a frame drawn after the clock jumped (frames dropped) differs from the one
// a full run draws, each with the reason. Every other scene of the show's order must draw the
// same frame after a stall.
struct HistoryScene {
  int scene;
  const char* why;
};

const HistoryScene scenes_with_history[] = {
    {2, "the glows follow the breath sample's own play position, which a stalled clock does not move"},
    {3, "its camera chases the fifth comet smoothly from the fifth line on"},
    {5, "its two colour bands turn one step every other drawn frame: their place is the frames' count"},
    {6, "its plasma entries turn one step per drawn frame"},
    {9, "its camera chases the probe smoothly, frame by frame"},
    {10,
     "its \"AUTRES\" colour (entry 36) keeps the value the label's fade last gave it after caption "
     "line 1, so a run that skipped that line shows the unused entry brighter"},
    {12,
     "the impact's flash and shaken zoom count from the frame the impact was drawn on; a run that "
     "skips the probes' flight has no impact at all"},
};

const char* history_of(int scene) {
  for (const HistoryScene& h : scenes_with_history)
    if (h.scene == scene) return h.why;
  return nullptr;
}

// Every scene of the show's order, by number.
std::vector<int> every_scene() {
  std::vector<int> out;
  for (int n = 1; n <= SCENE_COUNT; n++) out.push_back(n);
  return out;
}

// A few elapsed ticks on which the scene draws, spread over its run and its fade-out.
std::vector<uint32_t> marks(int scene) {
  const SceneTiming& t = scene_order[scene - 1]->timing;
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

class EveryScene : public scenetest::SceneTest, public ::testing::WithParamInterface<int> {
 protected:
  Picture picture() const {
    return {std::vector<uint8_t>(frame(), frame() + SCREEN_BYTES),
            std::vector<uint8_t>(palette(), palette() + PALETTE_BYTES)};
  }
};

}  // namespace

TEST_P(EveryScene, EndsCleanAndSavesItsSnapshot) {
  const int n = GetParam();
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
  } while (begun(n));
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
  const int n = GetParam();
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

  if (const char* why = history_of(n)) {
    SUCCEED() << "no stall check: " << why;
    return;
  }
  for (size_t i = 0; i < at.size(); i++) {
    start_scene(n);
    pass();  // the begin step
    stall(at[i] - 1);
    pass();
    EXPECT_TRUE(picture() == first[i]) << "after a stall the frame at elapsed " << at[i] << " differs";
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, EveryScene, ::testing::ValuesIn(every_scene()),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Scene" + std::to_string(info.param);
                         });

namespace {

// Stands for the elapsed tick of the scene's end step in a row's ticks.
constexpr uint32_t END_STEP = UINT32_MAX;

// The calls of one kind on one file's samples in a whole run of the scene (from its begin step
// through its end step), by the elapsed ticks they came at: none when the call is never made.
// Every play of the row has the row's flags and volume and succeeds; every load gives an id.
struct Cue {
  int scene;
  const char* file;
  SoundCall call;
  std::vector<uint32_t> ticks;
  int flags = 0;
  int volume = VOLUME_UNITY;
};

const Cue cues[] = {
    // t_ms = elapsed * 1000 / 70: the impact as the front settles, at 7500 ms.
    {1, "audios\\choc.wav", SOUND_CALL_PLAY, {525}},
    {1, "audios\\choc.wav", SOUND_CALL_PLAY_EX, {}},  // the impact is at full volume
    // One click per letter of "TERMINAL", a letter every 1000/7 ms from 9300 ms.
    {1, "audios\\touche.wav", SOUND_CALL_PLAY, {651, 662, 672, 682, 692, 702, 712, 721}},
    {1, "audios\\vent.wav", SOUND_CALL_STOP, {END_STEP}},
    {1, "audios\\vent.wav", SOUND_CALL_FREE, {END_STEP}},
    {1, "audios\\choc.wav", SOUND_CALL_FREE, {END_STEP}},
    // The chime on the first frame from 4.742 s, 0.3 s before the first perihelion passage.
    {3, "audios\\cristal.wav", SOUND_CALL_PLAY, {332}},
    {3, "audios\\espace.wav", SOUND_CALL_FREE, {END_STEP}},
    {3, "audios\\cristal.wav", SOUND_CALL_FREE, {END_STEP}},
    // The breath on the first frame of the sixth line (1681), at full volume.
    {5, "audios\\souffle.wav", SOUND_CALL_PLAY, {1682}},
    {5, "audios\\souffle.wav", SOUND_CALL_PLAY_EX, {}},
    {5, "audios\\gronde.wav", SOUND_CALL_STOP, {END_STEP}},
    {5, "audios\\gronde.wav", SOUND_CALL_FREE, {END_STEP}},
    {5, "audios\\souffle.wav", SOUND_CALL_STOP, {END_STEP}},
    {5, "audios\\souffle.wav", SOUND_CALL_FREE, {END_STEP}},
    // A beep on the first frame more than 230 ticks after the last: from 231 on, every 232.
    {9, "audios\\sonde.wav", SOUND_CALL_PLAY, {232, 464, 696, 928, 1160, 1392, 1624, 1856, 2088}},
    {9, "audios\\choc.wav", SOUND_CALL_PLAY_EX, {1674}, 0, 110},  // the impact at 94 UA
    {9, "audios\\espace.wav", SOUND_CALL_FREE, {END_STEP}},
    {9, "audios\\sonde.wav", SOUND_CALL_FREE, {END_STEP}},
    {9, "audios\\choc.wav", SOUND_CALL_FREE, {END_STEP}},
    // The impact on the first frame 8 ticks or less before part 1.
    {12, "audios\\choc.wav", SOUND_CALL_PLAY, {480}},
    // Spikes at u = 10, 67, 142 and 235 into the monitor's part (from elapsed 487), on the first
    // frame drawn at or after each; beats 4 and 5 would fall after the part's end.
    {12, "audios\\bip.wav", SOUND_CALL_PLAY, {498, 554, 630, 722}},
    {12, "audios\\plat.wav", SOUND_CALL_LOAD, {0}},
    {12, "audios\\plat.wav", SOUND_CALL_PLAY, {}},  // the monitor's part ends first
    // The rewind with part 4, at 1378.
    {12, "audios\\rembob.wav", SOUND_CALL_PLAY_EX, {1378}, 0, 256},
    // One breath, not looping, on the first frame at or after 600 ms.
    {13, "audios\\souffle.wav", SOUND_CALL_PLAY_EX, {42}, 0, 150},
    {13, "audios\\souffle.wav", SOUND_CALL_FREE, {END_STEP}},
};

// A looped ambience: its silent looping start and then exactly these fades (expect_loop_course).
struct Loop {
  int scene;
  const char* file;
  uint32_t start;
  std::vector<scenetest::Fade> fades;
};

const Loop loops[] = {
    // The wind comes in with the picture at 1000 ms, drops with the impact, fades out from 12500.
    {1, "audios\\vent.wav", 70, {{70, 200, 2500}, {525, 110, 1500}, {875, 0, 2400}}},
    {3, "audios\\espace.wav", 2, {{2, 220, 2500}, {2230, 0, 1700}}},
    {5, "audios\\gronde.wav", 2, {{2, 230, 2500}, {1968, 0, 2000}}},
    {9, "audios\\espace.wav", 2, {{2, 150, 2500}, {2078, 0, 2000}}},
    {12, "audios\\vent.wav", 2, {{2, 200, 1500}, {480, 0, 1200}}},
};

// The scenes the two tables speak of, each once, in order.
std::vector<int> scenes_with_sounds() {
  std::vector<int> out;
  for (const Cue& c : cues) out.push_back(c.scene);
  for (const Loop& l : loops) out.push_back(l.scene);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

const char* call_name(SoundCall call) {
  switch (call) {
    case SOUND_CALL_LOAD:
      return "load";
    case SOUND_CALL_PLAY:
      return "play";
    case SOUND_CALL_PLAY_EX:
      return "play_ex";
    case SOUND_CALL_STOP:
      return "stop";
    case SOUND_CALL_VOLUME:
      return "volume";
    case SOUND_CALL_FADE:
      return "fade";
    case SOUND_CALL_STOP_ALL:
      return "stop_all";
    case SOUND_CALL_FREE:
      return "free";
  }
  return "?";
}

class SceneSounds : public scenetest::SceneTest, public ::testing::WithParamInterface<int> {};

}  // namespace

TEST_P(SceneSounds, CallsFallOnTheirTicks) {
  const int n = GetParam();
  start_scene(n);
  uint32_t end_step;
  do {
    end_step = elapsed();
    if (!pass()) break;
  } while (begun(n));
  ASSERT_FALSE(begun(n)) << "the scene did not end";

  for (const Cue& c : cues) {
    if (c.scene != n) continue;
    SCOPED_TRACE(std::string(c.file) + " " + call_name(c.call));
    std::vector<uint32_t> ticks = c.ticks;
    for (uint32_t& t : ticks)
      if (t == END_STEP) t = end_step;
    const std::vector<scenetest::SoundRecord> calls = sounds_of(c.file, c.call);
    EXPECT_EQ(scenetest::ticks_of(calls), ticks);
    for (const scenetest::SoundRecord& r : calls) {
      EXPECT_EQ(r.scene, n) << "at " << r.elapsed;
      if (c.call == SOUND_CALL_LOAD) {
        EXPECT_GE(r.result, 0) << "at " << r.elapsed;
      }
      if (c.call != SOUND_CALL_PLAY && c.call != SOUND_CALL_PLAY_EX) continue;
      EXPECT_EQ(r.result, SOUND_OK) << "at " << r.elapsed;
      EXPECT_EQ(r.flags, c.flags) << "at " << r.elapsed;
      EXPECT_EQ(r.volume, c.volume) << "at " << r.elapsed;
    }
  }
  for (const Loop& l : loops)
    if (l.scene == n) expect_loop_course(l.file, l.start, l.fades);
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneSounds, ::testing::ValuesIn(scenes_with_sounds()),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Scene" + std::to_string(info.param);
                         });

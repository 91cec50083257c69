// The voyage map: the probe's schedule and distance, the dimming of the panel, the caption's
// lines and their timing, the status bar's text, the key clicks while the caption types, the
// impact once when frames are dropped, the panel and the crossing lines in the frame, the
// follow camera, the snapshot, and the scene without its data.
#include "scenes/scene9.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/present.h"
#include "engine/numeric.h"
#include "gfx/draw.h"
#include "gfx/font.h"
#include "gfx/text.h"
#include "tests/scenes/scene_fixture.h"

namespace {

using VoyageMap = scenetest::SceneTest;

std::vector<std::string> caption_lines() {
  std::vector<std::string> lines;
  std::string text = SCENE9_CAPTION;
  size_t from = 0;
  for (size_t bar; (bar = text.find('|', from)) != std::string::npos; from = bar + 1)
    lines.push_back(text.substr(from, bar - from));
  lines.push_back(text.substr(from));
  return lines;
}

// Characters of a well-formed UTF-8 text, or -1 at the first malformed sequence.
int utf8_characters(const std::string& s) {
  int n = 0;
  for (size_t i = 0; i < s.size(); n++) {
    const unsigned char c = s[i];
    const size_t extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 99;
    if (extra == 99 || (extra == 1 && c < 0xC2) || i + extra >= s.size() + (extra ? 0 : 1)) return -1;
    for (size_t k = 1; k <= extra; k++)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return -1;
    i += extra + 1;
  }
  return n;
}

// The status bar as it must read, drawn into the back buffer on its own.
std::vector<uint8_t> expected_bar(const char* text) {
  clear_screen(0);
  fill_rect(0, 0, 319, 10, 245);
  draw_text((320 - 8 * int(std::strlen(text))) / 2, 2, text, 242, text_style_rom);
  return std::vector<uint8_t>(back_buffer, back_buffer + 320 * 11);
}

bool bar_reads(const uint8_t* frame, const char* text) {
  return std::memcmp(frame, expected_bar(text).data(), 320 * 11) == 0;
}

}  // namespace

TEST(VoyagePosition, AcceleratesThenCrossesTheMapSteadily) {
  struct Case {
    uint32_t t;
    int32_t x;
  };
  const Case cases[] = {
      {0, 150},     {SCENE9_DURATION, 2500}, {5000, 2500}, {SCENE9_DURATION - 1, 2497},
      {332, 338},    // c = 149, the last quadratic step
      {333, 340},    // c = 150, the first linear one
      {1108, 1227},  // c = 499
  };
  for (const Case& c : cases) EXPECT_EQ(voyage_position(c.t, SCENE9_DURATION), c.x) << c.t;
  // Never backwards and never a jump (at most about 1.06 pixels a tick, rounding aside); after the
  // first 15 % about 1.06 pixels a tick.
  const uint32_t d = SCENE9_DURATION;
  for (uint32_t t = 1; t <= d; t++) {
    ASSERT_GE(voyage_position(t, d), voyage_position(t - 1, d)) << t;
    ASSERT_LE(voyage_position(t, d) - voyage_position(t - 1, d), 3) << t;
  }
  EXPECT_NEAR((voyage_position(2000, d) - voyage_position(1000, d)) / 1000.0, 2350.0 / 925 / (d / 1000.0),
              0.01);
}

TEST(VoyageDistance, MarkersStandAtTheirDistanceUnderTheProbesMiddle) {
  // x = 200 + 18 per UA for the markers; the probe's sprite is 32 wide, its middle at x + 16.
  for (int32_t ua : {10, 30, 40, 94}) {
    const int32_t marker = 200 + 18 * ua;
    EXPECT_EQ(voyage_distance(marker - 16), 10 * ua) << ua;
    EXPECT_EQ(voyage_distance(marker - 17), 10 * ua - 1) << ua;
  }
  EXPECT_EQ(voyage_distance(150), 0) << "never negative";
  EXPECT_EQ(voyage_distance(2497), 1285);
  // 94 UA, the termination shock, is reached at tick 1674.
  EXPECT_LT(voyage_distance(voyage_position(1673, SCENE9_DURATION)), 940);
  EXPECT_GE(voyage_distance(voyage_position(1674, SCENE9_DURATION)), 940);
}

TEST(VoyageStatus, DistanceAndRadioDelay) {
  struct Case {
    int32_t distance;
    const char* text;
  };
  const Case cases[] = {
      {0, "DIST   0,0 UA   SIGNAL  0H00MIN"},     {1285, "DIST 128,5 UA   SIGNAL 17H48MIN"},
      {10, "DIST   1,0 UA   SIGNAL  0H08MIN"},     // 499 s
      {940, "DIST  94,0 UA   SIGNAL 13H01MIN"},    // 46906 s
      {73, "DIST   7,3 UA   SIGNAL  1H00MIN"},     // 3642 s
      {9999, "DIST 999,9 UA   SIGNAL 138H35MIN"},  // the hours widen the text, nothing cut
  };
  for (const Case& c : cases) {
    char out[SCENE9_STATUS_BYTES];
    voyage_status_text(c.distance, out);
    EXPECT_STREQ(out, c.text);
  }
}

TEST(DimColour, DarkerWithABlueGreenTint) {
  struct Case {
    uint8_t in[3], out[3];
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 9, 3}},
      {{63, 63, 63}, {35, 43, 38}},
      {{63, 0, 0}, {35, 9, 3}},
      {{20, 30, 40}, {11, 25, 25}},
  };
  for (const Case& c : cases) {
    uint8_t out[3];
    dim_colour(out, c.in);
    EXPECT_EQ(std::vector<int>(out, out + 3), std::vector<int>(c.out, c.out + 3));
  }
}

TEST(Caption, SixFrenchLinesOfTheirByteLengths) {
  const std::vector<std::string> lines = caption_lines();
  ASSERT_EQ(lines.size(), 6u);
  const size_t bytes[] = {47, 70, 50, 65, 93, 83};
  const int characters[] = {47, 68, 50, 64, 92, 81};
  bool accented = false;
  for (size_t i = 0; i < lines.size(); i++) {
    EXPECT_EQ(lines[i].size(), bytes[i]) << "line " << i << ": " << lines[i];
    EXPECT_EQ(utf8_characters(lines[i]), characters[i]) << "line " << i << " is well-formed UTF-8";
    // Every character is one the fonts can draw: nothing turns into '?'.
    char shown[256];
    utf8_to_cp437(shown, lines[i].c_str(), sizeof shown);
    EXPECT_EQ(std::strchr(shown, '?'), nullptr) << "line " << i;
    EXPECT_EQ(int(std::strlen(shown)), characters[i]) << "one display byte per character";
    accented |=
        lines[i].find("\xC3\xA8") != std::string::npos || lines[i].find("\xC3\xA9") != std::string::npos;
  }
  EXPECT_TRUE(accented) << "French, with its accents";
}

TEST_F(VoyageMap, CaptionLinesStartOnTheirTicks) {
  start_scene(9);
  pass();  // the begin step
  ASSERT_EQ(scene9.script.count, 6);
  const uint32_t starts[] = {175, 383, 691, 913, 1199, 1607, 1972};
  for (int i = 0; i <= 6; i++)
    EXPECT_EQ(caption_line_start(&scene9.script, i) + SCENE9_CAPTION_ORIGIN, starts[i]) << "line " << i;
}

TEST_F(VoyageMap, DimTableMapsOntoTheDimmedCopiesOnce) {
  start_scene(9);
  pass();
  const uint8_t* p = scene9.base_palette;
  for (int i = 0; i < 256; i++) {
    const int to = i < 40 ? 40 + i : i >= 160 && i < 240 ? 80 + i - 160 : i;
    ASSERT_EQ(scene9.dim_table[i], to) << i;
    if (to == i) continue;
    uint8_t dimmed[3];
    dim_colour(dimmed, p + i * 3);
    EXPECT_EQ(std::memcmp(p + to * 3, dimmed, 3), 0) << "entry " << to;
  }
  EXPECT_EQ(std::vector<int>(p + 38 * 3, p + 39 * 3), (std::vector<int>{63, 60, 54})) << "the crossing lines";
  // Twice is once, and the rectangle is clipped to the screen.
  for (int i = 0; i < 64000; i++) back_buffer[i] = uint8_t(i * 7);
  std::vector<uint8_t> before(back_buffer, back_buffer + 64000);
  dim_rect(-20, -20, 400, 300);
  std::vector<uint8_t> once(back_buffer, back_buffer + 64000);
  for (int i = 0; i < 64000; i++) ASSERT_EQ(once[i], scene9.dim_table[before[i]]) << i;
  dim_rect(-20, -20, 400, 300);
  EXPECT_EQ(std::memcmp(back_buffer, once.data(), 64000), 0);
  std::memcpy(back_buffer, before.data(), 64000);
  dim_rect(318, 198, 330, 210);  // the corner only
  int changed = 0;
  for (int i = 0; i < 64000; i++) changed += back_buffer[i] != before[i];
  EXPECT_LE(changed, 4);
  EXPECT_EQ(back_buffer[199 * 320 + 319], scene9.dim_table[before[199 * 320 + 319]]);
}

// Key clicks while the caption types, in the panel and after it is hidden (the scene's other
// sounds are in the scene table's tests).
TEST_F(VoyageMap, KeyClicksWhileTheCaptionTypes) {
  start_scene(9);
  run_through_end();
  auto clicks = sounds_of("audios\\touche.wav", SOUND_CALL_PLAY);
  ASSERT_FALSE(clicks.empty());
  int in_panel = 0, hidden = 0;
  for (const auto& c : clicks) {
    EXPECT_GE(c.elapsed, 175u) << "not before the caption starts";
    EXPECT_LT(c.elapsed, 1972u) << "not after it ends";
    (c.elapsed < 691 ? in_panel : hidden)++;
  }
  EXPECT_GT(in_panel, 10);
  EXPECT_GT(hidden, 10) << "the hidden lines still click";
}

TEST_F(VoyageMap, StatusBarCountsDistanceAndDelay) {
  start_scene(9);
  run_to(150);
  EXPECT_TRUE(bar_reads(frame(), "DIST   0,0 UA   SIGNAL  0H00MIN"));
  run_to(1674);
  EXPECT_TRUE(bar_reads(frame(), "DIST  94,0 UA   SIGNAL 13H01MIN"));
  run_to(2216);  // the last frame
  EXPECT_TRUE(bar_reads(frame(), "DIST 128,5 UA   SIGNAL 17H48MIN"));
  EXPECT_EQ(voyage_position(SCENE9_DURATION - 1, SCENE9_DURATION), 2497);
}

TEST_F(VoyageMap, PanelDimsTheMapAndTypesTheFirstTwoLines) {
  start_scene(9);
  run_to(240);  // the first line typing
  EXPECT_EQ(count(246, 8, 137, 307, 137), 300) << "the panel's top edge";
  EXPECT_EQ(count(246, 8, 194, 307, 194), 300) << "its bottom edge";
  EXPECT_EQ(count(246, 8, 137, 8, 194), 58) << "its left edge";
  EXPECT_EQ(count(246, 307, 137, 307, 194), 58) << "its right edge";
  // Inside it only dimmed colours and the terminal's.
  int foreign = 0, dimmed = 0;
  for (int y = 138; y <= 193; y++)
    for (int x = 9; x <= 306; x++) {
      const uint8_t v = at(x, y);
      foreign += !((v >= 40 && v < 160) || (v >= 242 && v <= 244));
      dimmed += v >= 41 && v < 160;  // something of the map shows through
    }
  EXPECT_EQ(foreign, 0);
  EXPECT_GT(dimmed, 500);
  // The prompt of the first line at the terminal's corner, in the typing colour.
  clear_screen(0);
  draw_char(14, 141, '>', 242, text_style_small);
  int prompt = 0, prompt_shown = 0;
  for (int y = 141; y < 149; y++)
    for (int x = 14; x < 22; x++) {
      prompt += back_buffer[y * 320 + x] != 0;
      prompt_shown += back_buffer[y * 320 + x] != 0 && at(x, y) == 242;
    }
  EXPECT_GT(prompt, 5);
  EXPECT_EQ(prompt_shown, prompt) << "the '>' prompt";
  EXPECT_GT(count(242, 30, 141, 300, 158), 40) << "the typed text";
  EXPECT_EQ(count(244, 14, 141, 300, 190), 48) << "the cursor block, 6 x 8, while the line types";
  // Outside the panel no dimmed colour.
  EXPECT_EQ(count_range(40, 159, 0, 11, 319, 136), 0);

  run_to(690);  // the last frame of the second line
  EXPECT_GT(count(243, 14, 141, 300, 190), 40) << "the first line, done";
  EXPECT_GT(count(242, 14, 141, 300, 190), 40) << "the second line";
  run_to(692);  // the third line: the panel is gone, its text unseen
  int panel = 0;
  for (int i = 320 * 11; i < 64000; i++) panel += (frame()[i] >= 40 && frame()[i] < 160) || frame()[i] >= 242;
  EXPECT_EQ(panel, 0);
}

TEST_F(VoyageMap, CrossingLinesFromTheImpactThinningOut) {
  start_scene(9);
  auto full_rows = [&]() {
    std::vector<int> rows;
    for (int y = 0; y < 200; y++)
      if (count(38, 0, y, 319, y) == 320) rows.push_back(y);
    return rows;
  };
  run_to(1672);
  EXPECT_TRUE(full_rows().empty()) << "no lines before 94 UA";
  run_to(1674);
  std::vector<int> rows = full_rows(), expected;
  for (int y = 12; y < 200; y += 2) expected.push_back(y);
  EXPECT_EQ(rows, expected) << "two pixels apart from y = 12";
  run_to(1720);  // 96.8 UA
  rows = full_rows(), expected.clear();
  for (int y = 12; y < 200; y += 9) expected.push_back(y);
  EXPECT_EQ(rows, expected) << "nine pixels apart";
  run_to(1722);  // 97.0 UA
  EXPECT_TRUE(full_rows().empty());
}

TEST_F(VoyageMap, ImpactOnceWhenFramesJumpPastTheShock) {
  start_scene(9);
  run_to(1600);
  stall(101);  // the frames up to 1702 are never drawn: 95.7 UA
  run_to(1702);
  auto impacts = sounds_of("audios\\choc.wav", SOUND_CALL_PLAY_EX);
  ASSERT_EQ(impacts.size(), 1u);
  EXPECT_EQ(impacts[0].elapsed, 1702u);
  EXPECT_EQ(count(38, 0, 12, 319, 12), 320) << "the lines begin on the same frame";
  run_to(1800);
  EXPECT_EQ(sounds_of("audios\\choc.wav", SOUND_CALL_PLAY_EX).size(), 1u);
}

TEST_F(VoyageMap, CameraFollowsTheProbeToTheMapsEnd) {
  start_scene(9);
  int worst_x = 0, worst_y = 0;
  while (scene() == 9 && elapsed() < SCENE9_DURATION) {
    const uint32_t e = elapsed();
    pass();
    if (e == 0 || e % 2) continue;
    const int32_t x = voyage_position(e, SCENE9_DURATION);
    const int32_t y = 104 + sin1024(int32_t(4 * e)) / 50;
    int32_t sx, sy;
    camera_project(&scene9.camera, 256, x, y, &sx, &sy);
    ASSERT_TRUE(sx >= 0 && sx + 32 <= 320 && sy >= 11 && sy + 32 <= 137) << "the probe in view at " << e;
    int sprite = 0;
    for (int v = 160; v < 240; v++) sprite += count(uint8_t(v), sx, sy, sx + 31, sy + 31);
    ASSERT_GT(sprite, 100) << "the probe's sprite at " << e;
    if (e < 2000) {  // before the map's end stops the camera
      worst_x = std::max(worst_x, std::abs(sx + 16 - 160));
      worst_y = std::max(worst_y, std::abs(sy + 16 - 100));
    }
  }
  // The 90 x 40 dead zone: the probe runs ahead to its edge and a little past while the
  // smoothing catches up (farthest just after its 17-pixel step at tick 333); it bobs inside it.
  EXPECT_GE(worst_x, 45);
  EXPECT_LE(worst_x, 45 + 30);
  EXPECT_LE(worst_y, 20);
  EXPECT_EQ(scene9.camera.x >> 16, 2560 - 161) << "the view stops at the map's right edge";
}

namespace {

struct MapBox {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  int pixels = 0;
};

void grow(MapBox* b, int x, int y) {
  b->x0 = std::min(b->x0, x), b->x1 = std::max(b->x1, x);
  b->y0 = std::min(b->y0, y), b->y1 = std::max(b->y1, y);
  b->pixels++;
}

}  // namespace

// Past the band the map holds the whole label and three far probes, all inside the columns of
// its last view, and that view (the camera stopped at the map's edge) shows them as they stand.
TEST_F(VoyageMap, MediumsLabelAndFarProbesLieInsideTheLastView) {
  start_scene(9);
  pass();  // the begin step renders the map
  ASSERT_TRUE(scene9.map_created);
  ASSERT_TRUE(scene9.sheet_loaded);
  const Texture& map = scene9.map;
  auto texel = [&](int x, int y) { return map.pixels[y * map.width + x]; };

  clear_screen(0);
  draw_text(0, 0, "MILIEU INTERSTELLAIRE", 31, text_style_small);
  int own = 0;  // the label's pixels drawn on their own
  for (int i = 0; i < 320 * 8; i++) own += back_buffer[i] == 31;
  MapBox label;
  for (int y = 100; y < map.height; y++)
    for (int x = 2300; x < map.width; x++)
      if (texel(x, y) == 31) grow(&label, x, y);
  EXPECT_EQ(label.pixels, own) << "every letter of the label is on the map";

  // Far probes: the runs of columns past the band that hold sprite colours.
  std::vector<MapBox> probes;
  for (int x = 2391; x < map.width; x++) {
    bool sprite = false;
    for (int y = 0; y < map.height; y++) sprite |= texel(x, y) >= 160 && texel(x, y) < 240;
    if (!sprite) continue;
    if (probes.empty() || x > probes.back().x1 + 1) probes.emplace_back();
    for (int y = 0; y < map.height; y++)
      if (texel(x, y) >= 160 && texel(x, y) < 240) grow(&probes.back(), x, y);
  }
  ASSERT_EQ(probes.size(), 3u) << "three far probes on the map";

  run_to(2180);  // the camera has stopped at the map's right edge
  std::vector<MapBox> seen = probes;
  seen.push_back(label);
  for (const MapBox& b : seen) {
    int32_t sx0, sy0, sx1, sy1;
    camera_project(&scene9.camera, 256, b.x0, b.y0, &sx0, &sy0);
    camera_project(&scene9.camera, 256, b.x1, b.y1, &sx1, &sy1);
    ASSERT_TRUE(sx0 >= 0 && sx1 < 320 && sy0 >= 11 && sy1 < 200)
        << "map box " << b.x0 << ".." << b.x1 << " x " << b.y0 << ".." << b.y1 << " in the last view";
  }
  // The label and the lowest probe, clear of the travelling probe, as the map has them.
  for (const MapBox* b : {&label, &probes[2]})
    for (int y = b->y0; y <= b->y1; y++)
      for (int x = b->x0; x <= b->x1; x++) {
        int32_t sx, sy;
        camera_project(&scene9.camera, 256, x, y, &sx, &sy);
        ASSERT_EQ(at(sx, sy), texel(x, y)) << "map " << x << "," << y;
      }
}

TEST_F(VoyageMap, SnapshotOnTheFifthLinesFirstFrame) {
  start_scene(9);
  const uint8_t *saved, *saved_palette;
  run_to(1198);
  EXPECT_FALSE(snapshot(8, &saved, &saved_palette));
  run_to(1200);
  ASSERT_TRUE(snapshot(8, &saved, &saved_palette));
  EXPECT_EQ(std::memcmp(saved, frame(), 64000), 0);
  const std::vector<uint8_t> first(saved, saved + 64000);
  run_to(1400);
  ASSERT_TRUE(snapshot(8, &saved, &saved_palette));
  EXPECT_EQ(std::memcmp(saved, first.data(), 64000), 0) << "saved once";
}

TEST_F(VoyageMap, WithoutItsDataOnlyTheDrawnPartsShowOnBlack) {
  boot_with_data(empty_data_dir());
  start_scene(9);
  run_to(300);
  EXPECT_TRUE(bar_reads(frame(), "DIST   6,5 UA   SIGNAL  0H54MIN"));
  EXPECT_EQ(count(246, 8, 137, 307, 137), 300) << "the panel";
  int sheet = 0;
  for (int v = 160; v < 240; v++) sheet += count(uint8_t(v));
  EXPECT_EQ(sheet, 0) << "no sprites without the sheet";
  run_to(1674);
  EXPECT_EQ(count(38, 0, 12, 319, 12), 320) << "the crossing lines come without the impact's sound";
  run_through_end();
  EXPECT_NE(scene(), 9);
  for (const scenetest::SoundRecord& r : sounds())
    if (r.scene == 9 && (r.call == SOUND_CALL_PLAY || r.call == SOUND_CALL_PLAY_EX)) ADD_FAILURE() << r.file;
  const uint8_t *saved, *saved_palette;
  EXPECT_TRUE(snapshot(8, &saved, &saved_palette));
}

// The termination shock: the front's course, the word texture's shading, the key clicks when
// frames are dropped (the scene's sound cues are in the scene table's tests), what the frame holds
// at its characteristic moments (the front, the flash, the shaken and the settled word, the
// cooling colours, the typed word and its cursor), the snapshot and the scene without its data.
#include "scenes/scene1.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "tests/scenes/scene_fixture.h"

namespace {

using Shock = scenetest::SceneTest;
using scenetest::Rgb;
using scenetest::ticks_of;

struct Box {
  int x0 = 320, y0 = 200, x1 = -1, y1 = -1;
  int pixels = 0;
};

// The bounding box of the frame's pixels whose index lies in lo..hi.
Box box_of(const uint8_t* frame, int lo, int hi) {
  Box b;
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) {
      int v = frame[y * 320 + x];
      if (v < lo || v > hi) continue;
      b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x);
      b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
      b.pixels++;
    }
  return b;
}

}  // namespace

TEST(ShockFront, EasesInFromOffScreenAndSettlesAt214) {
  struct Case {
    uint32_t t_ms;
    int32_t x;
  };
  const Case cases[] = {{0, 340}, {4499, 340}, {4500, 340}, {6000, 246}, {7499, 214}};
  for (const Case& c : cases) EXPECT_EQ(shock_x_at(c.t_ms), c.x) << c.t_ms;
  int32_t previous = 340;
  for (uint32_t t = 4500; t < 7500; t += 50) {
    EXPECT_LE(shock_x_at(t), previous) << "the front only moves left while it comes in, at " << t;
    previous = shock_x_at(t);
  }
  for (uint32_t t = 7500; t < 15000; t += 7) {
    EXPECT_GE(shock_x_at(t), 212) << t;
    EXPECT_LE(shock_x_at(t), 216) << t;
  }
}

TEST_F(Shock, WordTextureRunsFromTopShadeToBottomShadeWithItsShadow) {
  start_scene(1);
  pass();  // the begin step
  ASSERT_TRUE(scene1.word_created);
  const Texture& w = scene1.word_texture;
  ASSERT_EQ(w.width, 160);
  ASSERT_EQ(w.height, 40);
  int first = 40, last = -1, left = 160, right = -1, shadows = 0;
  for (int y = 0; y < 40; y++)
    for (int x = 0; x < 160; x++) {
      uint8_t v = w.pixels[y * 160 + x];
      if (v == 1) shadows++;
      if (v < 48) {
        EXPECT_TRUE(v == 0 || v == 1) << x << "," << y;
        continue;
      }
      ASSERT_LE(v, 63) << x << "," << y;
      first = std::min(first, y), last = std::max(last, y);
      left = std::min(left, x), right = std::max(right, x);
    }
  // Four 16-pixel letters at (48, 12): the word is centred in the texture.
  EXPECT_GE(left, 48);
  EXPECT_LE(right, 111);
  EXPECT_GE(first, 12);
  EXPECT_LE(last, 27);
  EXPECT_GT(shadows, 0);
  for (int x = 0; x < 160; x++) {
    uint8_t top = w.pixels[first * 160 + x], bottom = w.pixels[last * 160 + x];
    if (top >= 48) {
      EXPECT_EQ(top, 48) << "top row, x " << x;
    }
    if (bottom >= 48) {
      EXPECT_EQ(bottom, 63) << "bottom row, x " << x;
    }
  }
  for (int y = 1; y < 40; y++)
    for (int x = 0; x < 160; x++) {
      uint8_t v = w.pixels[y * 160 + x], above = w.pixels[(y - 1) * 160 + x];
      if (v >= 48 && above >= 48) {
        EXPECT_GE(v, above) << "shades grow downward at " << x << "," << y;
      }
    }
}

TEST(ShadeWordRows, LeavesAWordWithoutLetterRowsToGradeUnchanged) {
  struct Case {
    const char* what;
    std::vector<int> letter_rows;  // rows holding a pixel of 48
  };
  const Case cases[] = {{"no letter pixel", {}}, {"letters on a single row", {7}}};
  for (const Case& c : cases) {
    std::vector<uint8_t> pixels(160 * 40, 0);
    for (int r : c.letter_rows)
      for (int x = 10; x < 20; x++) pixels[r * 160 + x] = 48;
    pixels[3 * 160 + 5] = 1;
    std::vector<uint8_t> before = pixels;
    scene1.word_texture = Texture{};
    texture_wrap_pixels(&scene1.word_texture, pixels.data(), 160, 40);
    shade_word_rows();
    EXPECT_EQ(pixels, before) << c.what;
  }
  // Two letter rows: the top keeps 48, the bottom becomes 63, a row between them in proportion.
  std::vector<uint8_t> pixels(160 * 40, 0);
  for (int r : {5, 8, 20}) pixels[r * 160 + 30] = 48;
  texture_wrap_pixels(&scene1.word_texture, pixels.data(), 160, 40);
  shade_word_rows();
  EXPECT_EQ(pixels[5 * 160 + 30], 48);
  EXPECT_EQ(pixels[8 * 160 + 30], 48 + 15 * 3 / 15);
  EXPECT_EQ(pixels[20 * 160 + 30], 63);
  scene1.word_texture = Texture{};
}

TEST_F(Shock, LettersClickOncePerNewCountWhenFramesAreDropped) {
  start_scene(1);
  run_to(655);  // the first letter at 651
  stall(20);    // the next frame, at 676, shows three letters at once
  run_through_end();
  const std::vector<uint32_t> clicks = {651, 676, 682, 692, 702, 712, 721};
  EXPECT_EQ(ticks_of(sounds_of("audios\\touche.wav", SOUND_CALL_PLAY)), clicks);
  EXPECT_EQ(scene1.letters_shown, 8);
}

TEST_F(Shock, PictureFadesInFromBlackWithTheWind) {
  start_scene(1);
  run_to(70);  // 1000 ms: still black, the fade starts now
  EXPECT_GT(count(16, 0, 0, 319, 199) + count(23, 0, 0, 319, 199), 0) << "streaks are drawn, invisible";
  for (int i : {16, 23, 242}) EXPECT_EQ(entry(i), (Rgb{0, 0, 0})) << i;
  run_to(140);  // halfway through the fade-in
  Rgb half = entry(23);
  EXPECT_GT(half[2], 10);
  EXPECT_LT(half[2], 60);
  run_to(200);
  EXPECT_EQ(entry(16), (Rgb{8, 16, 34}));
  EXPECT_EQ(entry(23), (Rgb{44, 54, 63}));
  EXPECT_EQ(entry(24), (Rgb{34, 6, 2}));
  EXPECT_EQ(entry(31), (Rgb{63, 34, 8}));
  // No front yet: streaks only, everywhere across the screen.
  EXPECT_EQ(box_of(frame(), 24, 32).pixels, 0);
  Box streaks = box_of(frame(), 16, 23);
  EXPECT_LT(streaks.x0, 20);
  EXPECT_GT(streaks.x1, 300);
  EXPECT_LT(streaks.y0, 10);
  EXPECT_GT(streaks.y1, 190);
}

TEST_F(Shock, FrontSettlesAndTheImpactFlashesWhiteWithTheWord) {
  start_scene(1);
  run_to(524);  // 7485 ms: the front at 214, no word yet
  EXPECT_EQ(entry(32), (Rgb{22, 8, 4}));
  Box front = box_of(frame(), 32, 32);
  ASSERT_GT(front.pixels, 100);
  EXPECT_GE(front.x0, 212);
  EXPECT_LE(front.x1, 217);
  EXPECT_EQ(box_of(frame(), 48, 63).pixels, 0) << "no word before the impact";
  Box dots = box_of(frame(), 24, 31);
  EXPECT_GT(dots.pixels, 0);
  EXPECT_GE(dots.x0, 212) << "particles turn orange only past the front";
  EXPECT_GT(box_of(frame(), 16, 23).pixels, 0);

  run_to(525);  // 7500 ms: the impact
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++)
      if (at(x, y) < 240) {
        ASSERT_EQ(shown(x, y), (Rgb{63, 63, 63})) << x << "," << y;
      }
  Box shaken = box_of(frame(), 48, 63);
  EXPECT_GT(shaken.pixels, 1000) << "the word is drawn from the impact's frame on";

  run_to(640);  // 9142 ms: the shake is over
  Box word = box_of(frame(), 48, 63);
  EXPECT_GT((shaken.x1 - shaken.x0) * 100, (word.x1 - word.x0) * 105) << "magnified by the shake";
}

namespace {

struct Segment {
  int y, x0, x1;
};

// The horizontal runs of streak colours (16..23) in a frame, on the rows that neither the word's
// band (34..113) nor the box of "TERMINAL" (122..141) can cover.
std::vector<Segment> streak_segments(const uint8_t* frame) {
  std::vector<Segment> out;
  for (int y = 0; y < 200; y++) {
    if ((y >= 34 && y < 114) || (y >= 122 && y <= 141)) continue;
    for (int x = 0; x < 320; x++) {
      if (frame[y * 320 + x] < 16 || frame[y * 320 + x] > 23) continue;
      int x0 = x;
      while (x < 319 && frame[y * 320 + x + 1] >= 16 && frame[y * 320 + x + 1] <= 23) x++;
      out.push_back({y, x0, x});
    }
  }
  return out;
}

// Of the streaks of `next`, the share that is a streak of `previous` moved on by one tick's run
// (2 to 6 pixels at these speeds) or one just come in at the left edge.
double share_flowing_on(const std::vector<Segment>& previous, const std::vector<Segment>& next) {
  int flowing = 0;
  for (const Segment& b : next) {
    bool found = b.x0 == 0 && b.x1 <= 6;
    for (const Segment& a : previous) found |= a.y == b.y && b.x1 - a.x1 >= 2 && b.x1 - a.x1 <= 6;
    flowing += found;
  }
  return next.empty() ? 0.0 : double(flowing) / double(next.size());
}

}  // namespace

// While the front comes in and while it sways, every frame's streaks are the last frame's moved
// on to the right: the field is not dealt out afresh when the front moves by a pixel.
TEST_F(Shock, StreaksFlowOnWhileTheFrontMoves) {
  start_scene(1);
  // Pairs of ticks across which the front moves: coming in, and swaying after the impact.
  const uint32_t pairs[] = {316, 319, 339, 360, 401, 450, 502, 661, 686, 711, 794, 1009};
  for (uint32_t e : pairs) {
    ASSERT_NE(shock_x_at(scene_ms(e)), shock_x_at(scene_ms(e + 1))) << "the front moves at " << e;
    run_to(e);
    std::vector<Segment> a = streak_segments(frame());
    run_to(e + 1);
    std::vector<Segment> b = streak_segments(frame());
    ASSERT_GT(b.size(), 20u) << e;
    EXPECT_GT(share_flowing_on(a, b), 0.9) << "from tick " << e << " to " << e + 1;
  }
}

TEST_F(Shock, WordSettlesInTheUpperBandAndCools) {
  start_scene(1);
  run_to(640);  // 9142 ms: the shake is over
  ASSERT_TRUE(scene1.word_created);
  Box letters;  // the letters in the texture
  const Texture& w = scene1.word_texture;
  for (int y = 0; y < w.height; y++)
    for (int x = 0; x < w.width; x++)
      if (w.pixels[y * w.width + x] >= 48) {
        letters.x0 = std::min(letters.x0, x), letters.x1 = std::max(letters.x1, x);
        letters.y0 = std::min(letters.y0, y), letters.y1 = std::max(letters.y1, y);
      }
  // Four times magnified, the texture's middle (80, 20) on the band's middle (160, 74): the
  // word stays within x 32..287, y 42..105.
  Box word = box_of(frame(), 48, 63);
  EXPECT_EQ(word.x0, 160 + 4 * (letters.x0 - 80));
  EXPECT_EQ(word.x1, 160 + 4 * (letters.x1 - 80) + 3);
  EXPECT_EQ(word.y0, 74 + 4 * (letters.y0 - 20));
  EXPECT_EQ(word.y1, 74 + 4 * (letters.y1 - 20) + 3);
  EXPECT_GE(word.x0, 32);
  EXPECT_LE(word.x1, 287);
  EXPECT_GE(word.y0, 42);
  EXPECT_LE(word.y1, 105);
  EXPECT_GT(word.x1 - word.x0, 200);
  Box shadow = box_of(frame(), 1, 1);
  EXPECT_GT(shadow.pixels, 0);
  EXPECT_EQ(shadow.x1, word.x1 + 4) << "the shadow one texel right";
  EXPECT_EQ(shadow.y1, word.y1 + 4) << "and one down";
  // Cooling: between the hot and the cool word colours.
  Rgb top = entry(48);
  EXPECT_EQ(top[0], 63);
  EXPECT_LT(top[1], 50);
  EXPECT_GT(top[1], 44);

  run_to(805);  // 11500 ms: fully cooled
  EXPECT_EQ(entry(48), (Rgb{63, 44, 12}));
  EXPECT_EQ(entry(63), (Rgb{26, 3, 0}));
  EXPECT_EQ(entry(16), (Rgb{8, 16, 34})) << "the streaks keep their colours";
}

TEST_F(Shock, TerminalIsTypedInItsBoxWithABlinkingCursor) {
  start_scene(1);
  auto cells_with = [&](uint8_t colour) {
    std::vector<int> cells;
    for (int i = 0; i < 9; i++)
      if (count(colour, 96 + 16 * i, 124, 111 + 16 * i, 139) > 0) cells.push_back(i);
    return cells;
  };
  run_to(662);  // two letters
  EXPECT_EQ(cells_with(242), (std::vector<int>{0, 1}));
  Box cursor = box_of(frame(), 244, 244);
  EXPECT_EQ(cursor.x0, 130);
  EXPECT_EQ(cursor.x1, 141);
  EXPECT_EQ(cursor.y0, 126);
  EXPECT_EQ(cursor.y1, 139);

  run_to(760);  // all eight, the cursor on (760 / 25 is even)
  EXPECT_EQ(cells_with(242), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  cursor = box_of(frame(), 244, 244);
  EXPECT_EQ(cursor.x0, 226);
  EXPECT_EQ(cursor.x1, 237);
  EXPECT_EQ(cursor.pixels, 12 * 14);
  EXPECT_EQ(entry(242), (Rgb{24, 63, 34}));
  EXPECT_EQ(entry(244), (Rgb{40, 63, 48}));
  for (int y = 122; y <= 141; y++)
    for (int x = 94; x <= 242; x++) {
      uint8_t v = at(x, y);
      ASSERT_TRUE(v == 0 || v == 242 || v == 244) << "the box is black under the text, " << x << "," << y;
    }
  run_to(775);  // off for 25 ticks
  EXPECT_EQ(box_of(frame(), 244, 244).pixels, 0);
  run_to(800);  // on again
  EXPECT_EQ(box_of(frame(), 244, 244).pixels, 12 * 14);
}

TEST_F(Shock, SnapshotIsTheFrameAt11500ms) {
  start_scene(1);
  run_to(804);
  const uint8_t *saved, *saved_palette;
  EXPECT_FALSE(snapshot(0, &saved, &saved_palette));
  run_to(805);
  ASSERT_TRUE(snapshot(0, &saved, &saved_palette));
  EXPECT_EQ(std::memcmp(saved, frame(), 64000), 0);
  EXPECT_EQ(std::memcmp(saved_palette, palette(), 768), 0);
  std::vector<uint8_t> kept(saved, saved + 64000);
  run_through_end();
  ASSERT_TRUE(snapshot(0, &saved, &saved_palette));
  EXPECT_EQ(std::memcmp(saved, kept.data(), 64000), 0) << "saved once";
}

TEST_F(Shock, FadesToBlackAtTheEnd) {
  start_scene(1);
  run_to(1000);
  Rgb dim = entry(48);  // about halfway through the fade-out
  EXPECT_GT(dim[0], 20);
  EXPECT_LT(dim[0], 40);
  run_to(1049);
  EXPECT_LE(entry(48)[0], 1);
}

TEST_F(Shock, WithoutItsDataTheSceneStillPlaysToItsEnd) {
  boot_with_data(empty_data_dir());
  start_scene(1);
  run_to(760);
  EXPECT_GT(box_of(frame(), 48, 63).pixels, 1000) << "the word comes from the built-in font";
  EXPECT_GT(count(242, 96, 124, 223, 139), 0) << "TERMINAL is typed";
  run_through_end();
  EXPECT_EQ(scene(), 2) << "the show moved on";
  for (const scenetest::SoundRecord& r : sounds())
    EXPECT_TRUE(r.call == SOUND_CALL_LOAD || r.call == SOUND_CALL_STOP_ALL)
        << "a call on a sample that failed to load, at " << r.elapsed;
}

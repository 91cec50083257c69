// The credits: the build date's text, the rainbow, the pages' timing and brightness, the
// breath once when frames are dropped, and where the letters land in the frame.
#include "scenes/scene13.h"

#include <array>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tests/scenes/scene_fixture.h"

using Credits = scenetest::SceneTest;

TEST(BuildDate, Table) {
  struct Case {
    const char* date;
    const char* time;
    const char* text;
  };
  // Day and month come out as two digits and the seconds are cut off. The space in "Jan  5"
  // becomes a zero, and a month name that matches nothing is written as 13.
  const Case cases[] = {
      {"Nov 16 2026", "15:44:59", "16/11/2026 - 15:44"},
      {"Jan  5 2027", "00:01:02", "05/01/2027 - 00:01"},
      {"Dec 31 1999", "23:59:59", "31/12/1999 - 23:59"},
      {"Xyz 10 2026", "12:00:00", "10/13/2026 - 12:00"},
  };
  for (const Case& c : cases) {
    // Eighteen characters, as in "16/11/2026 - 15:44", and the terminator.
    char out[19];
    format_build_date(c.date, c.time, out);
    EXPECT_STREQ(out, c.text);
  }
  build_date_text();
  EXPECT_EQ(std::strlen(credits.build_date), 18u);
}

// A date given to the credits shows from their next begin step on, in the frame; none gives
// back the build's own.
TEST_F(Credits, GivenDateShowsAndNoneGivesTheBuildsBack) {
  build_date_text();
  const std::string builds = credits.build_date;
  credits_set_date("Feb  3 2001", "04:05:06");
  start_scene(13);
  run_to(700);  // the last page: the date alone
  EXPECT_STREQ(credits.build_date, "03/02/2001 - 04:05");
  // A copy, because the second run below draws over the frame.
  const std::vector<uint8_t> given(frame(), frame() + 64000);
  credits_set_date(nullptr, nullptr);
  start_scene(13);
  run_to(700);
  EXPECT_EQ(credits.build_date, builds);
  // The two runs show the same picture exactly when the build's own date happens to read like the
  // given one, so equality is compared with equality.
  EXPECT_EQ(std::vector<uint8_t>(frame(), frame() + 64000) == given, builds == "03/02/2001 - 04:05")
      << "the frame shows the date the credits were given";
}

TEST(CreditsPalette, RainbowAndWhite) {
  // Not initialised, so the black entries checked below must be written by the builder itself.
  uint8_t p[768];
  credits_build_palette(p);
  auto entry = [&](int i) { return std::array<int, 3>{p[i * 3], p[i * 3 + 1], p[i * 3 + 2]}; };
  EXPECT_EQ(entry(64), (std::array<int, 3>{63, 0, 0}));
  EXPECT_EQ(entry(65), (std::array<int, 3>{63, 2, 0}));
  EXPECT_EQ(entry(223), (std::array<int, 3>{63, 0, 2}));
  EXPECT_EQ(entry(224), (std::array<int, 3>{63, 63, 63}));
  EXPECT_EQ(entry(0), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(entry(225), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(entry(63), (std::array<int, 3>{0, 0, 0}));
}

TEST(CreditsPage, PagesAndBrightness) {
  struct Case {
    uint32_t elapsed;
    int page, brightness;
  };
  // Ticks run at 70 a second and a page lasts 322 of them, 4600 ms, with 300 ms of fade at either
  // end. Tick 321 is 4585 ms: 15 ms remain, and 15 * 256 / 300 truncates to 12.
  const Case cases[] = {{0, 0, 0},   {21, 0, 256}, {321, 0, 12},  {322, 1, 0},
                        {644, 2, 0}, {964, 2, 24}, {300, 0, 256}, {965, 2, 12}};
  for (const Case& c : cases) {
    int page, brightness;
    credits_page(c.elapsed * 1000 / 70, &page, &brightness);
    EXPECT_EQ(page, c.page) << c.elapsed;
    EXPECT_EQ(brightness, c.brightness) << c.elapsed;
  }
}

TEST_F(Credits, BreathStartsOnlyOnceEvenWhenFramesAreDropped) {
  start_scene(13);
  run_to(40);
  stall(3);  // the frame at 42 is never drawn
  run_to(60);
  auto plays = sounds_of("audios\\souffle.wav", SOUND_CALL_PLAY_EX);
  ASSERT_EQ(plays.size(), 1u);
  // The play comes late instead of being lost: 44 is the first frame after the gap, and the frames
  // up to 60 add no second one.
  EXPECT_EQ(plays[0].elapsed, 44u);
}

TEST_F(Credits, WithoutItsDataTheCreditsStillPlayTheirPages) {
  boot_with_data(empty_data_dir());
  start_scene(13);
  run_to(100);
  EXPECT_GT(count_range(1, 255, 104, 92, 215, 107), 100)
      << "the artist's name is drawn from the built-in title set";
  run_through_end();
  auto plays = sounds_of("audios\\souffle.wav", SOUND_CALL_PLAY_EX);
  EXPECT_TRUE(plays.empty()) << "no breath without its file";
}

TEST_F(Credits, LettersSitOnTheirCentredCellsInTheirColours) {
  start_scene(13);
  const uint32_t elapsed = 100;
  const uint32_t t = elapsed * 1000 / 70;
  run_to(elapsed);
  ASSERT_TRUE(credits.font_ready);
  const int length = int(std::strlen(CREDITS_ARTIST));
  ASSERT_EQ(length, 7);
  // With t = 1428, 1428 * 53 / 1000 is 75, plus 66 is 141, so letter 3 has colour 205.
  EXPECT_EQ(credits_letter_colour(t, 3, 7), 64 + int((t * 53 / 1000 + 66) % 160));
  for (int y = 0; y < 200; y++) {
    for (int x = 0; x < 320; x++) {
      uint8_t v = at(x, y);
      if (!v) continue;
      ASSERT_TRUE(y >= 92 && y < 108) << x << "," << y;
      int i = (x - 104) / 16;
      // Division truncates toward zero, so x from 89 to 103 would also give cell 0; the test on x
      // itself rejects them.
      ASSERT_TRUE(x >= 104 && i < 7) << x << "," << y;
      EXPECT_EQ(v, credits_letter_colour(t, i, 7)) << x << "," << y;
    }
  }
  // Every letter drew something.
  std::set<int> cells;
  // The scan above skips colour 0 and would pass on a blank frame; this one would not.
  for (int y = 92; y < 108; y++)
    for (int x = 104; x < 216; x++)
      if (at(x, y)) cells.insert((x - 104) / 16);
  EXPECT_EQ(cells.size(), 7u);
}

TEST_F(Credits, DateStandsAtTheBottomFrom88InWhite) {
  start_scene(13);
  run_to(700);  // t = 10000: page 2 at full brightness
  // Starting values outside the screen: if no pixel is lit, left stays 320 and fails its upper
  // bound.
  int left = 320, right = -1;
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++)
      if (at(x, y)) {
        EXPECT_GE(y, 184);
        EXPECT_EQ(at(x, y), 224);
        left = std::min(left, x);
        right = std::max(right, x);
      }
  EXPECT_GE(left, 88);
  EXPECT_LT(left, 96);  // the first digit's cell starts at 88
  // 18 characters of 8 pixels make 144, which centred in 320 start at 88; the last cell spans 224
  // to 231.
  EXPECT_LT(right, 88 + 144);
  EXPECT_GE(right, 88 + 136);
  EXPECT_EQ(entry(224), (scenetest::Rgb{63, 63, 63})) << "white as shown: the page is at full brightness";
}

TEST_F(Credits, PagesFadeThroughThePaletteAsShown) {
  start_scene(13);
  run_to(10);  // t = 142: page 0 fading in, brightness 121
  scenetest::Rgb red = entry(64);
  // 63 * 121 is 7623, and shifted right by 8 that is 29.
  EXPECT_EQ(red[0], 63 * 121 >> 8);
  run_to(322);  // t = 4600: page 1 at brightness 0
  EXPECT_EQ(entry(224), (scenetest::Rgb{0, 0, 0}));
  run_to(400);
  EXPECT_EQ(entry(224), (scenetest::Rgb{63, 63, 63}));
}

// The credits: the build date's text, the rainbow, the pages' timing and brightness, the
// breath cue, and where the letters land in the frame.
#include "scenes/scene13.h"

#include "core/clock.h"
#include "core/present.h"
#include "gfx/palette.h"
#include "platform/machine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

void boot() {
  MachineConfig config{};
  config.simulated = true;
  machine_init(config);
  alloc_back_buffer();
  clock_start();  // no display: the palette never waits for a retrace
}

}  // namespace

TEST(BuildDate, Table) {
  struct Case {
    const char* date;
    const char* time;
    const char* text;
  };
  const Case cases[] = {
      {"Nov 16 2026", "15:44:59", "16/11/2026 - 15:44"},
      {"Jan  5 2027", "00:01:02", "05/01/2027 - 00:01"},
      {"Dec 31 1999", "23:59:59", "31/12/1999 - 23:59"},
      {"Xyz 10 2026", "12:00:00", "10/13/2026 - 12:00"},
  };
  for (const Case& c : cases) {
    char out[19];
    format_build_date(c.date, c.time, out);
    EXPECT_STREQ(out, c.text);
  }
  build_date_text();
  EXPECT_EQ(std::strlen(credits.build_date), 18u);
}

TEST(CreditsPalette, RainbowAndWhite) {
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
  const Case cases[] = {{0, 0, 0},   {21, 0, 256}, {321, 0, 12},  {322, 1, 0},
                        {644, 2, 0}, {964, 2, 24}, {300, 0, 256}, {965, 2, 12}};
  for (const Case& c : cases) {
    int page, brightness;
    credits_page(c.elapsed * 1000 / 70, &page, &brightness);
    EXPECT_EQ(page, c.page) << c.elapsed;
    EXPECT_EQ(brightness, c.brightness) << c.elapsed;
  }
}

TEST(CreditsFrame, BreathStartsOnceOnTheFirstFrameAfter600ms) {
  boot();
  scene13_begin();
  for (uint32_t elapsed : {0u, 2u, 40u}) {
    scene13_frame(elapsed, 1, 0);
    EXPECT_EQ(credits.breath_started, 0) << elapsed;
  }
  scene13_frame(43, 1, 0);  // a dropped frame skipped 42
  EXPECT_EQ(credits.breath_started, 1);
  credits.breath_started = 7;  // a second start would overwrite this
  scene13_frame(45, 1, 0);
  EXPECT_EQ(credits.breath_started, 7);
  credits.breath_started = 1;
  scene13_end();
}

TEST(CreditsFrame, LettersSitOnTheirCentredCellsInTheirColours) {
  boot();
  scene13_begin();
  ASSERT_TRUE(credits.font_ready);
  const uint32_t elapsed = 100;
  const uint32_t t = elapsed * 1000 / 70;
  scene13_frame(elapsed, 1, 0);
  const int length = int(std::strlen(CREDITS_ARTIST));
  ASSERT_EQ(length, 7);
  EXPECT_EQ(credits_letter_colour(t, 3, 7), 64 + int((t * 53 / 1000 + 66) % 160));
  for (int y = 0; y < 200; y++) {
    for (int x = 0; x < 320; x++) {
      uint8_t v = back_buffer[y * 320 + x];
      if (!v) continue;
      ASSERT_TRUE(y >= 92 && y < 108) << x << "," << y;
      int i = (x - 104) / 16;
      ASSERT_TRUE(x >= 104 && i < 7) << x << "," << y;
      EXPECT_EQ(v, credits_letter_colour(t, i, 7)) << x << "," << y;
    }
  }
  // Every letter drew something.
  std::set<int> cells;
  for (int y = 92; y < 108; y++)
    for (int x = 104; x < 216; x++)
      if (back_buffer[y * 320 + x]) cells.insert((x - 104) / 16);
  EXPECT_EQ(cells.size(), 7u);
  scene13_end();
}

TEST(CreditsFrame, DateStandsAtTheBottomFrom88) {
  boot();
  scene13_begin();
  scene13_frame(700, 1, 0);  // t = 10000: page 2
  int left = 320, right = -1;
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++)
      if (back_buffer[y * 320 + x]) {
        EXPECT_GE(y, 184);
        EXPECT_EQ(back_buffer[y * 320 + x], 224);
        left = std::min(left, x);
        right = std::max(right, x);
      }
  EXPECT_GE(left, 88);
  EXPECT_LT(left, 96);  // the first digit's cell starts at 88
  EXPECT_LT(right, 88 + 144);
  EXPECT_GE(right, 88 + 136);
  // The palette of that frame is the credits palette at the page's brightness.
  int page, brightness;
  credits_page(10000, &page, &brightness);
  EXPECT_EQ(brightness, 256);
  EXPECT_EQ(palette_current()[224 * 3], 63);
  scene13_end();
}

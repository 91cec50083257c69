// Procedural helpers: outline scaling, the probe at scale 0, both star fields' determinism and
// period rules, the streak field over a moving front, and the tile renderer's 319-column tiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/numeric.h"
#include "engine/procedural.h"
#include "engine/texture.h"
#include "engine_fixture.h"
#include "gfx/draw.h"

namespace {

std::vector<uint8_t> frame() { return std::vector<uint8_t>(back_buffer, back_buffer + SCREEN_BYTES); }

TEST(Procedural, ScalePointRoundsTowardZero) {
  struct Row {
    int32_t scale, px, py, x, y;
  } rows[] = {
      {1024, 40, 800, 140, -700}, {512, 40, 800, 120, -300}, {512, -3, -3, 99, 101},
      {512, 3, 3, 101, 99},       {0, 266, 905, 100, 100},   {100, -22, 410, 98, 60},
  };
  for (const Row& r : rows) {
    int32_t x, y;
    scale_point(100, 100, r.scale, r.px, r.py, &x, &y);
    EXPECT_EQ(x, r.x) << r.scale << " " << r.px;
    EXPECT_EQ(y, r.y) << r.scale << " " << r.py;
  }
}

TEST(Procedural, ProbeAtScaleZeroIsADot) {
  need_back_buffer();
  for (int filled = 0; filled <= 1; filled++) {
    clear_screen(0);
    draw_probe(100, 80, 0, 50, filled);
    EXPECT_EQ(back_buffer[80 * 320 + 100], 50);
    for (int i = 0; i < SCREEN_BYTES; i++)
      if (back_buffer[i]) {
        EXPECT_LE(std::abs(i % 320 - 100), 1) << filled;
        EXPECT_LE(std::abs(i / 320 - 80), 1) << filled;
      }
  }
}

TEST(Procedural, ProbeStandsOnItsBase) {
  need_back_buffer();
  clear_screen(0);
  draw_probe(160, 190, 160, 40, 1);  // height to the dish centre: 160 * 905 / 1024 = 141
  int top = 200, bottom = -1, left = 320, right = -1;
  for (int i = 0; i < SCREEN_BYTES; i++)
    if (back_buffer[i] == 40) {
      top = std::min(top, i / 320);
      bottom = std::max(bottom, i / 320);
      left = std::min(left, i % 320);
      right = std::max(right, i % 320);
    }
  EXPECT_EQ(bottom, 189);                  // the half-open fill stops above the base row
  EXPECT_EQ(top, 190 - 141 - 16);          // dish radius 160 * 108 / 1024 = 16
  EXPECT_EQ(160 - left, right - 160 + 1);  // symmetric up to the open right edge
}

TEST(Procedural, StreakPeriod) {
  struct Row {
    int32_t front;
    uint32_t period;
  } rows[] = {{-5, 1992}, {0, 1992}, {100, 1492}, {327, 357}, {328, 352}, {500, 524}};
  for (const Row& r : rows) EXPECT_EQ(streak_period(r.front), r.period) << r.front;
}

TEST(Procedural, StreakStarsAreAFunctionOfTime) {
  need_back_buffer();
  clear_screen(0);
  draw_streak_stars(123, 300, 20, 180, 200, 40, 16, 4, 32, 4, 777);
  std::vector<uint8_t> a = frame();
  clear_screen(0);
  draw_streak_stars(123, 300, 20, 180, 200, 40, 16, 4, 32, 4, 777);
  EXPECT_EQ(frame(), a);
  clear_screen(0);
  draw_streak_stars(124, 300, 20, 180, 200, 40, 16, 4, 32, 4, 777);
  EXPECT_NE(frame(), a);
  int streaks = 0, dots = 0;
  for (uint8_t c : a) {
    streaks += c >= 16 && c < 20;
    dots += c >= 32 && c < 36;
  }
  EXPECT_GT(streaks, 0);
  EXPECT_GT(dots, 0);
}

TEST(Procedural, StreakFrontRules) {
  need_back_buffer();
  // Front 0: every particle is past the front and drawn as a dot.
  for (uint32_t t = 0; t < 400; t += 37) {
    clear_screen(0);
    draw_streak_stars(t, 400, 0, 199, 0, 30, 16, 4, 32, 4, 5);
    for (int i = 0; i < SCREEN_BYTES; i++)
      ASSERT_TRUE(back_buffer[i] == 0 || (back_buffer[i] >= 32 && back_buffer[i] < 36));
  }
  // Front 300 (period 492): the crawling dots never get beyond 300 + 191 / 6 + 1.
  for (uint32_t t = 0; t < 4000; t += 97) {
    clear_screen(0);
    draw_streak_stars(t, 500, 0, 199, 300, 60, 16, 4, 32, 4, 9);
    for (int i = 0; i < SCREEN_BYTES; i++) {
      if (back_buffer[i]) {
        ASSERT_LE(i % 320, 300 + 191 / 6 + 1);
      }
    }
  }
}

// Over a single stretch the moving-front field is the fixed-front field, pixel for pixel.
TEST(Procedural, StreakFieldOverOneStretchIsTheFixedFrontField) {
  need_back_buffer();
  for (int32_t front : {-3, 0, 150, 214, 327, 328, 340, 400})
    for (uint32_t t : {0u, 1u, 123u, 316u, 1049u, 5000u}) {
      clear_screen(0);
      draw_streak_stars(t, 280, 0, 199, front, 260, 16, 8, 24, 8, 20650);
      std::vector<uint8_t> fixed = frame();
      const StreakStretch one[] = {{0, front}};
      clear_screen(0);
      draw_streak_stars_moving(t, 280, 0, 199, one, 1, 260, 16, 8, 24, 8, 20650);
      ASSERT_EQ(frame(), fixed) << "front " << front << ", tick " << t;
    }
}

// A front that comes in a pixel a tick, rests, then sways: from tick to tick every streak runs
// on by exactly its own step, every dot moves on screen by no more than the front did plus its
// own crawl, and a particle wraps only from out of sight to the left edge.
TEST(Procedural, StreakParticlesRunOnWhileTheFrontMoves) {
  std::vector<StreakStretch> course = {{0, 340}};
  for (uint32_t t = 100; t < 240; t++) course.push_back({t, int32_t(340 - (t - 99))});  // to 200
  for (uint32_t t = 300; t < 700; t += 10) course.push_back({t, 200 + int32_t((t / 10) % 5) - 2});
  const int n = int(course.size());
  auto front_at = [&](uint32_t t) {
    int32_t f = course[0].front;
    for (const StreakStretch& s : course)
      if (s.start <= t) f = s.front;
    return f;
  };
  auto screen_x = [](uint32_t x, int32_t front) {
    return x < uint32_t(front) ? int32_t(x) : front + int32_t((x - uint32_t(front)) / 6);
  };
  const uint32_t speed = 260;
  int streak_steps = 0, dot_steps = 0, wraps = 0;
  for (uint32_t i = 0; i < 120; i++) {
    const uint32_t r = hash32(i, 20650), f = ((r >> 8) & 255) + 150;
    uint32_t x = streak_position(r, 0, speed, course.data(), n);
    for (uint32_t t = 0; t < 720; t++) {
      const uint32_t next = streak_position(r, t + 1, speed, course.data(), n);
      const int32_t f0 = front_at(t), f1 = front_at(t + 1);
      const uint32_t step = (t + 1) * speed * f / 17920 - t * speed * f / 17920;
      ASSERT_LT(next, streak_period(f1));
      const bool wrapped = next + 100 < x;  // a wrap goes back a whole period, a dot's squeeze a little
      if (wrapped && screen_x(x, f0) < 320) {
        ADD_FAILURE() << "particle " << i << " wrapped in sight at tick " << t;
        break;
      }
      if (wrapped) {
        EXPECT_LE(next, step) << "a wrapped particle comes in at the left edge";
        wraps++;
      } else if (x < uint32_t(std::min(f0, f1))) {
        ASSERT_EQ(next - x, step) << "streak " << i << " at tick " << t;
        streak_steps++;
      } else if (x >= uint32_t(std::min(f0, f1)) && next >= uint32_t(f1)) {
        int moved = std::abs(screen_x(next, f1) - screen_x(x, f0));
        ASSERT_LE(moved, std::abs(f1 - f0) + int(step / 6) + 1) << "dot " << i << " at tick " << t;
        dot_steps++;
      }
      x = next;
    }
  }
  EXPECT_GT(streak_steps, 10000);
  EXPECT_GT(dot_steps, 10000);
  EXPECT_GT(wraps, 100);
}

TEST(Procedural, HashStarsStayPut) {
  need_back_buffer();
  clear_screen(0);
  draw_hash_stars(10, 20, 5, -3, 200, 100, 400, 64, 8, 4242);
  std::vector<uint8_t> a = frame();
  clear_screen(0);
  draw_hash_stars(10, 20, 5, -3, 200, 100, 400, 64, 8, 4242);
  EXPECT_EQ(frame(), a);
  int drawn = 0;
  for (int i = 0; i < SCREEN_BYTES; i++)
    if (a[i]) {
      drawn++;
      int x = i % 320, y = i / 320;
      EXPECT_GE(x, 15);
      EXPECT_LE(x, 15 + 200);
      EXPECT_GE(y, 17);
      EXPECT_LE(y, 17 + 100);
      EXPECT_GE(a[i], 64);
      EXPECT_LT(a[i], 72);
    }
  EXPECT_GT(drawn, 300);
  clear_screen(0);
  draw_hash_stars(10, 20, 5, -3, 200, 100, 400, 64, 8, 4243);
  EXPECT_NE(frame(), a);
  clear_screen(0);
  draw_hash_stars(10, 20, 0, 0, 0, 100, 400, 64, 8, 1);  // empty rectangle: nothing, no fault
  EXPECT_EQ(frame(), std::vector<uint8_t>(SCREEN_BYTES, 0));
}

std::vector<std::pair<int32_t, int32_t>> tile_calls;

// The picture: colour from the absolute position, so every texel says where it came from.
void picture(int32_t ox, int32_t oy) {
  tile_calls.push_back({ox, oy});
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) back_buffer[y * 320 + x] = (uint8_t)((x - ox) * 3 + (y - oy) * 5 + 1);
}

TEST(Procedural, RenderIntoTextureUses319ColumnTiles) {
  need_back_buffer();
  struct Row {
    int32_t w, h;
    std::vector<std::pair<int32_t, int32_t>> calls;
  } rows[] = {
      {320, 200, {{0, 0}, {-319, 0}}},
      {700,
       450,
       {{0, 0},
        {-319, 0},
        {-638, 0},
        {0, -200},
        {-319, -200},
        {-638, -200},
        {0, -400},
        {-319, -400},
        {-638, -400}}},
      {100, 50, {{0, 0}}},
  };
  for (const Row& r : rows) {
    Texture t;
    ASSERT_EQ(texture_create(&t, r.w, r.h), 0);
    tile_calls.clear();
    render_into_texture(&t, picture);
    EXPECT_EQ(tile_calls, r.calls);
    for (int y = 0; y < r.h; y++)
      for (int x = 0; x < r.w; x++)
        ASSERT_EQ(t.pixels[y * r.w + x], (uint8_t)(x * 3 + y * 5 + 1)) << x << "," << y;
    texture_free(&t);
  }
}

}  // namespace

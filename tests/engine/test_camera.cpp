// The camera: set-up, clipping, zoom limits, parallax, shake/sway, projection against the
// drawers' screen mapping, the follow step and the clamp to a texture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/camera.h"
#include "engine/numeric.h"
#include "engine/texture.h"
#include "engine_fixture.h"

namespace {

// Compares a whole frame byte for byte with the texture. The pattern grows by 7 a column and 13 a
// row, so a view off by a single texel changes the pixels instead of matching by luck. A key of -1
// turns keying off, so no texel value is left out.
TEST(Camera, InitShowsTextureOneToOne) {
  need_back_buffer();
  Camera cam;
  camera_init(&cam);
  Texture t;
  ASSERT_EQ(texture_create(&t, 320, 200), 0);
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) t.pixels[y * 320 + x] = (uint8_t)(x * 7 + y * 13 + 1);
  std::memset(back_buffer, 0, SCREEN_BYTES);
  draw_texture_rotozoom(&cam, &t, 256, -1);
  EXPECT_EQ(std::memcmp(back_buffer, t.pixels, SCREEN_BYTES), 0);
  texture_free(&t);
}

// The limit is applied when the zoom is read: cam.zoom is written raw here and camera_zoom brings
// it into 16..16384. With 256 as one to one, those ends are 16 texels a pixel and 64 pixels a
// texel.
TEST(Camera, ZoomIsClamped) {
  Camera cam;
  camera_init(&cam);
  struct Row {
    int32_t set, used;
  } rows[] = {{0, 16}, {8, 16}, {-5, 16}, {16, 16}, {300, 300}, {16384, 16384}, {100000, 16384}};
  for (const Row& r : rows) {
    cam.zoom = r.set;
    EXPECT_EQ(camera_zoom(&cam), r.used) << r.set;
  }
}

// The rectangle is intersected with the 320 x 200 screen, not shifted onto it: 50 columns from -10
// leave 0..39, so the width drops to 40. One wholly outside gets size 0, not a negative size.
TEST(Camera, ClipIsCutToTheScreen) {
  struct Row {
    int32_t x, y, w, h, ex, ey, ew, eh;
  } rows[] = {
      {-10, 190, 50, 50, 0, 190, 40, 10},
      {10, 20, 30, 40, 10, 20, 30, 40},
      {300, -5, 100, 3, 300, 0, 20, 0},
      {-50, 0, 20, 200, 0, 0, 0, 200},
  };
  Camera cam;
  camera_init(&cam);
  for (const Row& r : rows) {
    camera_set_clip(&cam, r.x, r.y, r.w, r.h);
    EXPECT_EQ(cam.clip_x, r.ex);
    EXPECT_EQ(cam.clip_y, r.ey);
    EXPECT_EQ(cam.clip_width, r.ew);
    EXPECT_EQ(cam.clip_height, r.eh);
  }
}

// A layer at parallax 0 stays on the pivot whatever the view, the time and the shake are, so the
// comparison is exact and has no shake margin.
TEST(Camera, ParallaxZeroPinsToPivot) {
  Camera cam;
  camera_init(&cam);
  camera_set_pivot(&cam, 320, 250);
  camera_set_shake(&cam, 32, 0);
  for (int i = 0; i < 50; i++) {
    camera_set_view(&cam, i * 37 - 500, 900 - i * 11, 256, 0);
    camera_set_time(&cam, (uint32_t)i * 13);
    int32_t x, y, a;
    camera_effective_view(&cam, 0, &x, &y, &a);
    EXPECT_EQ(x, 320 << 16);
    EXPECT_EQ(y, 250 << 16);
  }
  // Full parallax follows the camera itself.
  camera_set_shake(&cam, 0, 0);
  // The pivot is still (320, 250) here and must have no effect at parallax 256.
  camera_set_view(&cam, 77, 88, 256, 5);
  int32_t x, y, a;
  camera_effective_view(&cam, 256, &x, &y, &a);
  EXPECT_EQ(x, 77 << 16);
  EXPECT_EQ(y, 88 << 16);
  EXPECT_EQ(a, 5);
}

// The first loop is the control: with no shake or sway set, ticks up to about two billion must
// leave the view exactly as it was.
TEST(Camera, ShakeAndSwayDriveTheViewWithTime) {
  Camera cam;
  camera_init(&cam);
  camera_set_view(&cam, 400, 300, 512, 100);
  int32_t x0, y0, a0;
  camera_effective_view(&cam, 200, &x0, &y0, &a0);
  for (uint32_t t = 0; t < 2000; t += 7) {
    camera_set_time(&cam, t * 1000003u);
    int32_t x, y, a;
    camera_effective_view(&cam, 200, &x, &y, &a);
    ASSERT_EQ(x, x0);
    ASSERT_EQ(y, y0);
    ASSERT_EQ(a, a0);
  }
  // With shake and sway the view moves, by at most the amplitude.
  camera_set_shake(&cam, 100, 12);  // amplitude clamped to 32
  EXPECT_EQ(cam.shake, 32);
  int moved = 0;
  for (uint32_t t = 0; t < 500; t++) {
    camera_set_time(&cam, t);
    int32_t x, y, a;
    camera_effective_view(&cam, 256, &x, &y, &a);
    // Counts the ticks where x or the angle is off its rest value. Fewer than all 500 are asked
    // for, since both offsets may pass through zero on the same tick.
    moved += x != (400 << 16) || a != 100;
    EXPECT_LE(std::abs(x - (400 << 16)), 32 << 16);
    EXPECT_LE(std::abs(y - (300 << 16)), 32 << 16);
    EXPECT_LE(std::abs(a - 100), 12);
  }
  EXPECT_GT(moved, 400);
}

// The view point lands on the clip's centre at any zoom and angle: 40 + 201 / 2 = 140, the odd
// width halved downwards, and 20 + 100 / 2 = 70.
TEST(Camera, ProjectsClipCentre) {
  Camera cam;
  camera_init(&cam);
  camera_set_clip(&cam, 40, 20, 201, 100);
  camera_set_view(&cam, 500, 300, 700, 123);
  int32_t sx, sy;
  EXPECT_EQ(camera_project(&cam, 256, 500, 300, &sx, &sy), 1);
  EXPECT_EQ(sx, 140);
  EXPECT_EQ(sy, 70);
  // Outside the clip rectangle: coordinates written, result 0.
  EXPECT_EQ(camera_project(&cam, 256, 500 + 1000, 300, &sx, &sy), 0);
  EXPECT_NE(sx, 140);
}

// Over many random views, a point projected onto the screen is where the drawer shows it: a
// 3x3 marker around the point is found under the projected pixel.
TEST(Camera, ProjectionInvertsTheScreenMapping) {
  need_back_buffer();
  Texture t;
  ASSERT_EQ(texture_create(&t, 1024, 1024), 0);
  // The ground is 1 and the frame is cleared to 0, so the marker's 200 can't be confused with
  // either.
  std::memset(t.pixels, 1, 1024 * 1024);
  TestRandom rnd(7);
  int inside = 0;
  for (int trial = 0; trial < 300; trial++) {
    Camera cam;
    camera_init(&cam);
    camera_set_clip(&cam, rnd.range(-20, 200), rnd.range(-20, 120), rnd.range(20, 340), rnd.range(20, 220));
    // Zoom stays at 256 or more, so a texel covers at least a pixel; the marker check below relies
    // on that. The angles run past a full turn of 1024 both ways.
    camera_set_view(&cam, rnd.range(380, 640), rnd.range(380, 640), rnd.range(256, 2048),
                    rnd.range(-3000, 3000));
    camera_set_pivot(&cam, rnd.range(300, 700), rnd.range(300, 700));
    camera_set_shake(&cam, rnd.range(0, 32), rnd.range(0, 30));
    camera_set_time(&cam, rnd.next());
    int32_t parallax = rnd.range(128, 300);
    int32_t ex, ey, a;
    camera_effective_view(&cam, parallax, &ex, &ey, &a);
    // Texels from the view centre that surely stay in the clip: with both axes at 0.6 of the half
    // side the distance is 0.85 of it, inside at any rotation. A 320 x 200 clip at zoom 512 gives
    // 30 texels.
    double reach = 0.6 * std::min(cam.clip_width, cam.clip_height) / 2 * 256.0 / camera_zoom(&cam);
    int32_t wx = (int32_t)(ex / 65536.0 + (rnd.range(-1000, 1000) / 1000.0) * reach);
    int32_t wy = (int32_t)(ey / 65536.0 + (rnd.range(-1000, 1000) / 1000.0) * reach);
    int32_t sx, sy;
    // A clip can be cut to nothing, as x = -20 with width 20 is, and then no pixel can show the
    // point.
    if (!camera_project(&cam, parallax, wx, wy, &sx, &sy)) continue;
    inside++;
    // The mapped point of the projected pixel is within one pixel's step of the world point.
    int64_t u, v;
    reference_point(cam, parallax, sx, sy, &u, &v);
    // Texels per pixel. Rounding to a whole pixel loses up to half a pixel on each screen axis,
    // which rotation can add up to 0.71 of a step on one texture axis; hence the 0.75.
    double step = 256.0 / camera_zoom(&cam);
    EXPECT_LE(std::fabs(u / 65536.0 - wx), 0.75 * step + 0.01) << trial;
    EXPECT_LE(std::fabs(v / 65536.0 - wy), 0.75 * step + 0.01) << trial;
    // The mapped point is less than one texel off, so its floor is wx - 1 or wx, and likewise for
    // y; the 3x3 marker covers both.
    for (int y = wy - 1; y <= wy + 1; y++)
      for (int x = wx - 1; x <= wx + 1; x++) t.pixels[y * 1024 + x] = 200;
    std::memset(back_buffer, 0, SCREEN_BYTES);
    draw_texture_rotozoom(&cam, &t, parallax, -1);
    EXPECT_EQ(back_buffer[sy * SCREEN_WIDTH + sx], 200) << trial;
    // Puts the ground back, or old markers could satisfy a later trial.
    for (int y = wy - 1; y <= wy + 1; y++)
      for (int x = wx - 1; x <= wx + 1; x++) t.pixels[y * 1024 + x] = 1;
  }
  // Guards against passing merely because most trials were skipped.
  EXPECT_GT(inside, 250);
  texture_free(&t);
}

TEST(Camera, FollowWithoutSmoothingLandsOnTarget) {
  Camera cam;
  camera_init(&cam);
  camera_set_view(&cam, 0, 0, 600, 77);
  camera_set_follow(&cam, 0, 0, 0);
  camera_follow(&cam, 10, 20, 5);  // first step snaps
  EXPECT_EQ(cam.x, 10 << 16);
  EXPECT_EQ(cam.y, 20 << 16);
  const int32_t targets[][2] = {{1234, 567}, {-300, 42}, {1, -1}, {5000, 5000}};
  uint32_t tick = 6;
  for (const auto& tg : targets) {
    camera_follow(&cam, tg[0], tg[1], tick++);
    EXPECT_NEAR(cam.x, tg[0] << 16, 1);
    EXPECT_NEAR(cam.y, tg[1] << 16, 1);
    // The tick was already advanced in the call, so tick - 1 is the one the camera was given.
    EXPECT_EQ(cam.time, tick - 1);
  }
}

TEST(Camera, FollowDeadZoneAndHalfLife) {
  Camera cam;
  camera_init(&cam);
  camera_set_view(&cam, 0, 0, 512, 0);  // two pixels per texel
  // The 40 x 20 pixel dead zone then reaches 10 texels sideways and 5 up or down.
  camera_set_follow(&cam, 40, 20, 10);
  camera_follow(&cam, 100, 100, 0);
  // 9 texels = 18 pixels right: inside the 20-pixel half width, nothing moves.
  camera_follow(&cam, 109, 100, 10);
  EXPECT_EQ(cam.x, 100 << 16);
  // 30 texels = 60 pixels; 40 beyond the dead zone, half of them closed in one half-life.
  camera_follow(&cam, 130, 100, 20);
  // Only the ten ticks since the last call count, though that call moved nothing. Counting from
  // tick 0 would close 15 of the 20 texels instead of 10.
  EXPECT_NEAR(cam.x, (100 << 16) + (10 << 16), 1);
  // A clock going backwards snaps again.
  camera_follow(&cam, 7, 8, 3);
  EXPECT_EQ(cam.x, 7 << 16);
  EXPECT_EQ(cam.y, 8 << 16);
}

// Modes 0 and 1 clamp both axes, 2 neither, 3 only y and 4 only x. The limit is half the 320 x 200
// view plus one texel: 161 and 101.
TEST(Camera, ClampFollowsTheWrapMode) {
  Texture t;
  ASSERT_EQ(texture_create(&t, 640, 400), 0);
  struct Row {
    uint32_t mode;
    int32_t x, y;  // texels after the clamp from (5, 5)
    int moved;
  } rows[] = {{0, 161, 101, 1}, {1, 161, 101, 1}, {2, 5, 5, 0}, {3, 5, 101, 1}, {4, 161, 5, 1}};
  for (const Row& r : rows) {
    Camera cam;
    camera_init(&cam);
    camera_set_view(&cam, 5, 5, 256, 0);
    texture_set_wrap(&t, r.mode, 0);
    EXPECT_EQ(camera_clamp_to_texture(&cam, &t), r.moved) << r.mode;
    EXPECT_EQ(cam.x, r.x << 16) << r.mode;
    EXPECT_EQ(cam.y, r.y << 16) << r.mode;
  }
  // Far side, and a view wider than the texture is centred.
  Camera cam;
  camera_init(&cam);
  texture_set_wrap(&t, 1, 0);
  camera_set_view(&cam, 5000, 390, 256, 0);
  EXPECT_EQ(camera_clamp_to_texture(&cam, &t), 1);
  EXPECT_EQ(cam.x, (640 - 161) << 16);
  EXPECT_EQ(cam.y, (400 - 101) << 16);
  // A second clamp finds nothing to move, so the result is stable.
  EXPECT_EQ(camera_clamp_to_texture(&cam, &t), 0);
  Texture small;
  ASSERT_EQ(texture_create(&small, 200, 100), 0);
  camera_set_view(&cam, 3, 3, 256, 0);
  EXPECT_EQ(camera_clamp_to_texture(&cam, &small), 1);
  EXPECT_EQ(cam.x, 100 << 16);
  EXPECT_EQ(cam.y, 50 << 16);
  EXPECT_EQ(camera_clamp_to_texture(&cam, nullptr), 0);
  texture_free(&small);
  texture_free(&t);
}

}  // namespace

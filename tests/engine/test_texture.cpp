// Textures and the texture-mapping drawers: the wrap modes, keys, the under-drawer, span
// narrowing, loading, and the coverage table never changing a keyed picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/camera.h"
#include "engine/texture.h"
#include "engine/texture_blocks.h"
#include "engine_fixture.h"
#include "support/temp_files.h"

namespace {

void fill_pattern(Texture* t, uint32_t salt) {
  for (int y = 0; y < t->height; y++)
    for (int x = 0; x < t->width; x++)
      t->pixels[y * t->width + x] = (uint8_t)(hash32((uint32_t)(y * t->width + x), salt) | 1);
}

void fill_back_buffer(uint8_t v) { std::memset(back_buffer, v, SCREEN_BYTES); }

TEST(Texture, BorderModeFillsOrKeepsOutside) {
  need_back_buffer();
  Texture t;
  ASSERT_EQ(texture_create(&t, 20, 10), 0);
  fill_pattern(&t, 1);
  texture_set_wrap(&t, 0, 77);
  Camera cam;
  camera_init(&cam);
  camera_set_view(&cam, 10, 5, 256, 0);  // texture at screen 150..169 x 95..104
  fill_back_buffer(9);
  draw_texture_rotozoom(&cam, &t, 256, -1);
  EXPECT_EQ(back_buffer[100 * 320 + 149], 77);
  EXPECT_EQ(back_buffer[94 * 320 + 155], 77);
  EXPECT_EQ(back_buffer[95 * 320 + 150], t.pixels[0]);
  EXPECT_EQ(back_buffer[104 * 320 + 169], t.pixels[9 * 20 + 19]);
  fill_back_buffer(9);
  draw_texture_rotozoom(&cam, &t, 256, 0);
  EXPECT_EQ(back_buffer[100 * 320 + 149], 9);
  EXPECT_EQ(back_buffer[0], 9);
  EXPECT_EQ(back_buffer[95 * 320 + 150], t.pixels[0]);
  texture_free(&t);
}

TEST(Texture, SampleFollowsTheWrapMode) {
  Texture t;
  ASSERT_EQ(texture_create(&t, 4, 3), 0);
  for (int i = 0; i < 12; i++) t.pixels[i] = (uint8_t)(10 + i);  // texel (x, y) = 10 + 4y + x
  struct Row {
    uint32_t mode;
    int32_t x, y;
    int32_t plain, keyed;
  } rows[] = {
      {0, 1, 1, 15, 15},   {0, -1, 0, 66, -1}, {0, 4, 0, 66, -1},   {7, 9, 9, 66, -1},
      {1, -5, -5, 10, 10}, {1, 9, 9, 21, 21},  {2, -1, -1, 21, 21}, {2, 5, 4, 15, 15},
      {3, -1, 7, 21, 21},  {3, 4, -2, 10, 10}, {4, -1, 4, 14, 14},  {4, 8, -1, 21, 21},
  };
  for (const Row& r : rows) {
    texture_set_wrap(&t, r.mode, 66);
    EXPECT_EQ(texture_sample(&t, r.x, r.y, 0), r.plain) << r.mode << " " << r.x << "," << r.y;
    EXPECT_EQ(texture_sample(&t, r.x, r.y, 1), r.keyed) << r.mode << " " << r.x << "," << r.y;
  }
  EXPECT_EQ(wrap_index(-1, 5), 4);
  EXPECT_EQ(wrap_index(-10, 5), 0);
  EXPECT_EQ(wrap_index(12, 5), 2);
  EXPECT_EQ(clamp_index(-3, 5), 0);
  EXPECT_EQ(clamp_index(5, 5), 4);
  texture_free(&t);
}

TEST(Texture, TilingIsSeamlessAtNegativePositions) {
  need_back_buffer();
  Texture t;
  ASSERT_EQ(texture_create(&t, 37, 23), 0);
  fill_pattern(&t, 2);
  texture_set_wrap(&t, 2, 0);
  const int32_t views[][2] = {{-1000, -77}, {0, 0}, {-1, -1}, {12345, -9999}};
  for (const auto& vw : views) {
    Camera cam;
    camera_init(&cam);
    camera_set_view(&cam, vw[0], vw[1], 256, 0);
    fill_back_buffer(0);
    draw_texture_rotozoom(&cam, &t, 256, -1);
    for (int y = 0; y < 200; y++)
      for (int x = 0; x < 320; x++) {
        int tx = wrap_index(vw[0] + x - 160, 37), ty = wrap_index(vw[1] + y - 100, 23);
        ASSERT_EQ(back_buffer[y * 320 + x], t.pixels[ty * 37 + tx]) << x << "," << y;
      }
  }
  texture_free(&t);
}

TEST(Texture, HalfTurnReversesBothAxes) {
  need_back_buffer();
  Texture t;
  ASSERT_EQ(texture_create(&t, 320, 200), 0);
  fill_pattern(&t, 3);
  texture_set_wrap(&t, 0, 5);
  Camera cam;
  camera_init(&cam);
  cam.angle = 512;
  fill_back_buffer(0);
  draw_texture_rotozoom(&cam, &t, 256, -1);
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) {
      uint8_t want = (x == 0 || y == 0) ? 5 : t.pixels[(200 - y) * 320 + (320 - x)];
      ASSERT_EQ(back_buffer[y * 320 + x], want) << x << "," << y;
    }
  texture_free(&t);
}

// Every path of the drawer against the screen mapping written out pixel by pixel.
TEST(Texture, RotozoomMatchesTheScreenMappingEverywhere) {
  need_back_buffer();
  TestRandom rnd(11);
  std::vector<uint8_t> before(SCREEN_BYTES);
  for (int trial = 0; trial < 400; trial++) {
    Texture t;
    bool pow2 = trial % 4 == 0;  // tiled planes of power-of-two sizes have a path of their own
    if (pow2)
      ASSERT_EQ(texture_create(&t, 1 << rnd.range(0, 9), 1 << rnd.range(0, 9)), 0);
    else
      ASSERT_EQ(texture_create(&t, rnd.range(1, 200), rnd.range(1, 200)), 0);
    for (int i = 0; i < t.width * t.height; i++)
      t.pixels[i] = (uint8_t)(rnd.next() % 4 == 0 ? 0 : rnd.next());
    texture_set_wrap(&t, pow2 ? 2u : (uint32_t)rnd.range(0, 5), rnd.range(0, 255));
    Camera cam;
    camera_init(&cam);
    camera_set_clip(&cam, rnd.range(-10, 200), rnd.range(-10, 150), rnd.range(1, 330), rnd.range(1, 210));
    int32_t angle = rnd.next() % 3 ? rnd.range(-2048, 2048) : 256 * rnd.range(0, 7);
    camera_set_view(&cam, rnd.range(-300, 500), rnd.range(-300, 500), rnd.range(8, 3000), angle);
    camera_set_shake(&cam, rnd.range(0, 4), rnd.range(0, 8));
    camera_set_time(&cam, rnd.next());
    int32_t parallax = rnd.range(0, 300);
    int32_t key = rnd.next() % 2 ? -1 : (trial % 16 == 1 ? 300 : rnd.range(0, 3));
    for (int i = 0; i < SCREEN_BYTES; i++) before[i] = (uint8_t)(i * 31);
    std::memcpy(back_buffer, before.data(), SCREEN_BYTES);
    std::vector<uint8_t> want = reference_draw(cam, t, parallax, key, before.data());
    draw_texture_rotozoom(&cam, &t, parallax, key);
    ASSERT_EQ(first_difference(back_buffer, want.data()), "")
        << "trial " << trial << " mode " << t.wrap_mode << " size " << t.width << "x" << t.height << " zoom "
        << cam.zoom << " angle " << cam.angle << " key " << key;
    texture_free(&t);
  }
}

// Rotated and zoomed tiled planes of power-of-two sizes are drawn in 4x4 blocks: every view
// that reaches the texture's right edge, its last row or a wrap in the middle of a block must
// still show exactly the mapping, and so must the columns and rows the blocks leave over.
TEST(Texture, TiledBlocksMatchTheScreenMapping) {
  need_back_buffer();
  TestRandom rnd(29);
  std::vector<uint8_t> before(SCREEN_BYTES);
  for (int i = 0; i < SCREEN_BYTES; i++) before[i] = (uint8_t)(i * 7);
  for (int trial = 0; trial < 300; trial++) {
    Texture t;
    // Heights down to 2 leave no room for a block's rows; every view then takes the careful
    // path or none.
    ASSERT_EQ(texture_create(&t, 1 << rnd.range(4, 10), 1 << rnd.range(1, 10)), 0);
    for (int i = 0; i < t.width * t.height; i++) t.pixels[i] = (uint8_t)rnd.next();
    texture_set_wrap(&t, TEXTURE_WRAP_REPEAT, 0);
    Camera cam;
    camera_init(&cam);
    if (trial % 3)
      camera_set_clip(&cam, rnd.range(0, 100), rnd.range(0, 60), rnd.range(1, 220), rnd.range(1, 140));
    int32_t angle = trial % 5 == 0 ? 256 * rnd.range(0, 3) : rnd.range(0, 1023);
    camera_set_view(&cam, rnd.range(-40000, 40000), rnd.range(-40000, 40000), rnd.range(150, 3000), angle);
    int32_t key = trial % 4 == 1 ? 300 : -1;  // a key no texel has draws like no key
    std::memcpy(back_buffer, before.data(), SCREEN_BYTES);
    std::vector<uint8_t> want = reference_draw(cam, t, 256, key, before.data());
    draw_texture_rotozoom(&cam, &t, 256, key);
    ASSERT_EQ(first_difference(back_buffer, want.data()), "")
        << "trial " << trial << " size " << t.width << "x" << t.height << " zoom " << cam.zoom << " angle "
        << cam.angle << " clip " << cam.clip_x << "," << cam.clip_y << " " << cam.clip_width << "x"
        << cam.clip_height;
    texture_free(&t);
  }
}

// The block drawer takes the views it is meant for and declines the others.
TEST(Texture, TiledBlocksTakeMagnifiedViewsOnly) {
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("bmi2"))
    GTEST_SKIP() << "the block drawer needs AVX2 and BMI2";
  need_back_buffer();
  build_sine_table_1024();
  Texture t;
  ASSERT_EQ(texture_create(&t, 256, 64), 0);
  struct Case {
    int32_t width, zoom, angle, count, rows, drawn;
  } cases[] = {
      {256, 384, 100, 320, 200, 200}, {256, 256, 77, 320, 199, 196}, {256, 200, 128, 7, 200, 0},
      {256, 100, 0, 320, 200, 0},     {12, 384, 100, 320, 200, 0},   {256, 384, 100, 320, 3, 0},
  };
  for (const Case& c : cases) {
    Texture v;
    texture_wrap_pixels(&v, t.pixels, c.width, 64);
    int32_t cs, sn;
    camera_steps(c.zoom, c.angle, &cs, &sn);
    EXPECT_EQ(texture_draw_tiled_blocks(&v, back_buffer, 0, 0, cs, -sn, sn, cs, c.count, c.rows), c.drawn)
        << c.width << " zoom " << c.zoom << " angle " << c.angle;
  }
  texture_free(&t);
}

// A keyed draw with the coverage table gives exactly the pixels of the same draw without it.
TEST(Texture, CoverageTableNeverChangesThePicture) {
  need_back_buffer();
  TestRandom rnd(23);
  std::vector<uint8_t> plain(SCREEN_BYTES);
  for (int trial = 0; trial < 300; trial++) {
    Texture t;
    ASSERT_EQ(texture_create(&t, rnd.range(1, 700), rnd.range(1, 500)), 0);
    // Transparent texture with opaque blobs and scattered texels: skipped, blind and tested chunks.
    int32_t key = rnd.range(0, 3);
    std::memset(t.pixels, key, (size_t)t.width * t.height);
    for (int b = 0; b < 6; b++) {
      int bx = rnd.range(0, t.width - 1), by = rnd.range(0, t.height - 1);
      int bw = rnd.range(1, 120), bh = rnd.range(1, 120);
      for (int y = by; y < by + bh && y < t.height; y++)
        for (int x = bx; x < bx + bw && x < t.width; x++)
          t.pixels[y * t.width + x] = (uint8_t)(100 + (x ^ y));
    }
    for (int s = 0; s < 200; s++)
      t.pixels[rnd.next() % (uint32_t)(t.width * t.height)] = (uint8_t)rnd.range(0, 255);
    texture_set_wrap(&t, (uint32_t)rnd.range(0, 4), rnd.range(0, 255));
    Camera cam;
    camera_init(&cam);
    camera_set_clip(&cam, rnd.range(-10, 100), rnd.range(-10, 80), rnd.range(1, 330), rnd.range(1, 210));
    int32_t angle = rnd.next() % 2 ? rnd.range(-1024, 1024) : 256 * rnd.range(0, 3);
    camera_set_view(&cam, rnd.range(-100, t.width + 100), rnd.range(-100, t.height + 100),
                    rnd.range(64, 2048), angle);
    int32_t parallax = 256;
    for (int i = 0; i < SCREEN_BYTES; i++) back_buffer[i] = (uint8_t)(i * 7);
    draw_texture_rotozoom(&cam, &t, parallax, key);
    std::memcpy(plain.data(), back_buffer, SCREEN_BYTES);
    ASSERT_EQ(texture_build_coverage(&t, key), 0);
    ASSERT_EQ(t.coverage_key, key);
    for (int i = 0; i < SCREEN_BYTES; i++) back_buffer[i] = (uint8_t)(i * 7);
    draw_texture_rotozoom(&cam, &t, parallax, key);
    ASSERT_EQ(first_difference(back_buffer, plain.data()), "") << "trial " << trial;
    texture_free(&t);
  }
}

// Sparse overlays, where whole rows read only key texels and are passed over with one table
// lookup and unrotated rows jump over empty cells: in every wrap mode (the clamp mode's edges
// included, the repeating ones drawn in full) the picture is the screen mapping's, pixel for
// pixel.
TEST(Texture, SparseOverlayWithCoverageMatchesTheMapping) {
  need_back_buffer();
  TestRandom rnd(41);
  std::vector<uint8_t> before(SCREEN_BYTES);
  for (int trial = 0; trial < 120; trial++) {
    Texture t;
    // Now and then wider than 1024 coverage cells, past what the per-band cell masks hold.
    if (trial % 10 == 9)
      ASSERT_EQ(texture_create(&t, rnd.range(8193, 9000), rnd.range(8, 40)), 0);
    else
      ASSERT_EQ(texture_create(&t, rnd.range(8, 400), rnd.range(8, 300)), 0);
    int32_t key = rnd.range(0, 2);
    std::memset(t.pixels, key, (size_t)t.width * t.height);
    // A few small objects, one of them often on an edge so that clamped rows read it.
    for (int b = 0; b < 3; b++) {
      int bx = b == 0 && trial % 2 ? 0 : rnd.range(0, t.width - 1);
      int by = b == 0 && trial % 3 == 0 ? t.height - 1 : rnd.range(0, t.height - 1);
      int bw = rnd.range(1, 12), bh = rnd.range(1, 6);
      for (int y = by; y < by + bh && y < t.height; y++)
        for (int x = bx; x < bx + bw && x < t.width; x++)
          t.pixels[y * t.width + x] = (uint8_t)(rnd.next() % 3 ? 100 + (x & 7) : key);
    }
    texture_set_wrap(&t, (uint32_t)(trial % 6), rnd.range(0, 255));
    ASSERT_EQ(texture_build_coverage(&t, key), 0);
    Camera cam;
    camera_init(&cam);
    camera_set_clip(&cam, rnd.range(-10, 100), rnd.range(-10, 80), rnd.range(1, 330), rnd.range(1, 210));
    int32_t angle = rnd.next() % 2 ? rnd.range(-1024, 1024) : 256 * rnd.range(0, 3);
    camera_set_view(&cam, rnd.range(-200, t.width + 200), rnd.range(-200, t.height + 200),
                    rnd.range(32, 2048), angle);
    for (int i = 0; i < SCREEN_BYTES; i++) before[i] = (uint8_t)(i * 13);
    std::memcpy(back_buffer, before.data(), SCREEN_BYTES);
    std::vector<uint8_t> want = reference_draw(cam, t, 256, key, before.data());
    draw_texture_rotozoom(&cam, &t, 256, key);
    ASSERT_EQ(first_difference(back_buffer, want.data()), "")
        << "trial " << trial << " mode " << t.wrap_mode << " size " << t.width << "x" << t.height << " zoom "
        << cam.zoom << " angle " << cam.angle;
    texture_free(&t);
  }
}

TEST(Texture, CoverageCountsNonKeyTexels) {
  Texture t;
  ASSERT_EQ(texture_create(&t, 20, 9), 0);  // 3 x 2 cells, the last ones partial
  t.pixels[0] = 1;
  t.pixels[19] = 1;
  t.pixels[8 * 20 + 19] = 2;
  ASSERT_EQ(texture_build_coverage(&t, 0), 0);
  const int32_t* c = t.coverage;  // 3 rows of 4
  EXPECT_EQ(c[1 * 4 + 1], 1);
  EXPECT_EQ(c[1 * 4 + 3], 2);
  EXPECT_EQ(c[2 * 4 + 3], 3);
  EXPECT_EQ(c[0 * 4 + 3], 0);
  EXPECT_EQ(texture_build_coverage(&t, -1), 0);
  EXPECT_EQ(t.coverage, nullptr);
  EXPECT_EQ(t.coverage_key, -1);
  texture_free(&t);
}

TEST(Texture, CoverageForAnotherKeyIsIgnored) {
  need_back_buffer();
  Texture t;
  ASSERT_EQ(texture_create(&t, 320, 200), 0);
  for (int i = 0; i < 64000; i++)
    t.pixels[i] = (i % 5) ? 0 : 5;  // colour 0 everywhere but on every fifth texel
  ASSERT_EQ(texture_build_coverage(&t, 0), 0);
  Camera cam;
  camera_init(&cam);
  fill_back_buffer(9);
  draw_texture_rotozoom(&cam, &t, 256, 5);
  for (int i = 0; i < 64000; i++) ASSERT_EQ(back_buffer[i], (i % 5) ? 0 : 9) << i;
  texture_free(&t);
}

TEST(Texture, UnderPaintsOnlyColourZero) {
  need_back_buffer();
  Texture t;
  ASSERT_EQ(texture_create(&t, 50, 40), 0);
  fill_pattern(&t, 4);
  TestRandom rnd(5);
  std::vector<uint8_t> before(SCREEN_BYTES);
  for (int trial = 0; trial < 60; trial++) {
    texture_set_wrap(&t, (uint32_t)(trial % 5), 33);
    for (int i = 0; i < SCREEN_BYTES; i++) before[i] = rnd.next() % 3 ? 0 : (uint8_t)rnd.range(1, 255);
    Camera cam;
    camera_init(&cam);
    camera_set_clip(&cam, rnd.range(0, 100), rnd.range(0, 100), rnd.range(1, 320), rnd.range(1, 200));
    camera_set_view(&cam, rnd.range(-50, 100), rnd.range(-50, 100), rnd.range(100, 1000),
                    trial % 2 ? 0 : rnd.range(0, 1023));
    std::memcpy(back_buffer, before.data(), SCREEN_BYTES);
    std::vector<uint8_t> full = reference_draw(cam, t, 256, -1, before.data());
    draw_texture_under(&cam, &t, 256);
    for (int i = 0; i < SCREEN_BYTES; i++) {
      int x = i % 320, y = i / 320;
      bool in_clip = x >= cam.clip_x && x < cam.clip_x + cam.clip_width && y >= cam.clip_y &&
                     y < cam.clip_y + cam.clip_height;
      uint8_t want = (before[i] == 0 && in_clip) ? full[i] : before[i];
      ASSERT_EQ(back_buffer[i], want) << trial << " at " << x << "," << y;
    }
  }
  texture_free(&t);
}

TEST(Texture, SpanLimitCases) {
  struct Row {
    int32_t u, du, extent, count, first, end;
  } rows[] = {
      {10 << 16, 0, 10 << 16, 50, 0, 0},           // exactly at the extent: empty
      {0, 0, 10 << 16, 50, 0, 50},                 // fixed inside: everything
      {-1, 0, 10 << 16, 50, 0, 0},                 // fixed just before: empty
      {-(3 << 16), 1 << 16, 10 << 16, 50, 3, 13},  // walks in from the left
      {-(3 << 16) + 1, 1 << 16, 10 << 16, 50, 3, 13},
      {(12 << 16), -(1 << 16), 10 << 16, 50, 3, 13},  // walks in from the right, backwards
      {(5 << 16), -(1 << 16), 10 << 16, 3, 0, 3},     // limited by count
      {-(1 << 16), -(1 << 16), 10 << 16, 50, 0, 0},   // walking away
  };
  for (const Row& r : rows) {
    int32_t first = 0, end = r.count;
    span_limit(r.u, r.du, r.extent, r.count, &first, &end);
    EXPECT_EQ(first, r.first) << r.u << " " << r.du;
    EXPECT_EQ(end, r.end) << r.u << " " << r.du;
  }
  // Against brute force: the pixels inside form exactly [first, end).
  TestRandom rnd(3);
  for (int trial = 0; trial < 20000; trial++) {
    int32_t extent = rnd.range(1, 50) << 16;
    int32_t u = rnd.range(-80 << 16, 80 << 16);
    int32_t du = rnd.next() % 8 == 0 ? 0 : rnd.range(-5 << 16, 5 << 16);
    int32_t count = rnd.range(0, 60);
    int32_t first = 0, end = count;
    span_limit(u, du, extent, count, &first, &end);
    for (int32_t i = 0; i < count; i++) {
      int64_t p = (int64_t)u + (int64_t)i * du;
      bool inside = p >= 0 && p < extent;
      ASSERT_EQ(inside, i >= first && i < end) << u << " " << du << " " << extent << " i " << i;
    }
  }
}

TEST(Texture, LoadResults) {
  Texture t;
  EXPECT_EQ(texture_load(&t, "/nonexistent/dir/none.raw", 4, 4), 2);
  EXPECT_EQ(t.pixels, nullptr);
  std::string path = test_temp_path("tex.raw");
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  for (int i = 0; i < 15; i++) std::fputc(i + 1, f);
  std::fclose(f);
  EXPECT_EQ(texture_load(&t, path.c_str(), 4, 4), 3);  // one byte short
  EXPECT_EQ(t.pixels, nullptr);
  EXPECT_EQ(t.owns_pixels, 0);
  EXPECT_EQ(texture_load(&t, path.c_str(), 5, 3), 0);
  ASSERT_NE(t.pixels, nullptr);
  EXPECT_EQ(t.pixels[0], 1);
  EXPECT_EQ(t.pixels[14], 15);
  EXPECT_EQ(t.owns_pixels, 1);
  texture_free(&t);
  texture_free(&t);  // harmless twice
  EXPECT_EQ(texture_create(&t, 0, 10), 1);
  std::remove(path.c_str());

  uint8_t own[6] = {1, 2, 3, 4, 5, 6};
  texture_wrap_pixels(&t, own, 3, 2);
  EXPECT_EQ(t.owns_pixels, 0);
  texture_free(&t);  // must not free the caller's pixels
  EXPECT_EQ(own[5], 6);
}

}  // namespace

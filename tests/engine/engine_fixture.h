// Shared pieces of the engine tests: a back buffer, a small deterministic generator and the
// screen mapping written out pixel by pixel as the drawers' reference.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/present.h"
#include "engine/camera.h"
#include "engine/numeric.h"
#include "engine/texture.h"

struct TestRandom {
  uint64_t s;
  explicit TestRandom(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return (uint32_t)(s >> 16);
  }
  int32_t range(int32_t lo, int32_t hi) { return lo + (int32_t)(next() % (uint32_t)(hi - lo + 1)); }
};

inline void need_back_buffer() { ASSERT_EQ(alloc_back_buffer(), 1); }

// The 16.16 texture point shown at screen pixel (px, py), in 64-bit arithmetic.
inline void reference_point(const Camera& cam, int32_t parallax, int32_t px, int32_t py, int64_t* u,
                            int64_t* v) {
  int32_t ex, ey, a;
  camera_effective_view(&cam, parallax, &ex, &ey, &a);
  int64_t k = (1 << 24) / camera_zoom(&cam);
  int64_t c = (sine_table_1024[(a + 256) & 1023] * k) >> 10;
  int64_t s = (sine_table_1024[a & 1023] * k) >> 10;
  int64_t cx = cam.clip_x + cam.clip_width / 2, cy = cam.clip_y + cam.clip_height / 2;
  *u = ex + (px - cx) * c + (py - cy) * s;
  *v = ey - (px - cx) * s + (py - cy) * c;
}

inline int32_t floor_shift16(int64_t v) { return (int32_t)(v >> 16); }

// What draw_texture_rotozoom must leave in the back buffer, pixel by pixel.
inline std::vector<uint8_t> reference_draw(const Camera& cam, const Texture& t, int32_t parallax, int32_t key,
                                           const uint8_t* before) {
  std::vector<uint8_t> out(before, before + SCREEN_BYTES);
  bool keyed = key >= 0;
  for (int py = cam.clip_y; py < cam.clip_y + cam.clip_height; py++)
    for (int px = cam.clip_x; px < cam.clip_x + cam.clip_width; px++) {
      int64_t u, v;
      reference_point(cam, parallax, px, py, &u, &v);
      int32_t c = texture_sample(&t, floor_shift16(u), floor_shift16(v), keyed);
      if (c < 0 || (keyed && c == key)) continue;
      out[py * SCREEN_WIDTH + px] = (uint8_t)c;
    }
  return out;
}

// First differing pixel as "x,y", or "" when the frames agree.
inline std::string first_difference(const uint8_t* a, const uint8_t* b) {
  for (int i = 0; i < SCREEN_BYTES; i++)
    if (a[i] != b[i])
      return std::to_string(i % SCREEN_WIDTH) + "," + std::to_string(i / SCREEN_WIDTH) + " got " +
             std::to_string(a[i]) + " want " + std::to_string(b[i]);
  return "";
}

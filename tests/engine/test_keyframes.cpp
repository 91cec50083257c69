// Keyframe tracks: the easing table, key lookup at the ends, the geometric zoom, hold keys and
// the Hermite spline with its tangents and zoom limits.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/camera.h"
#include "engine/keyframes.h"

namespace {

Camera fresh() {
  Camera cam;
  camera_init(&cam);
  return cam;
}

TEST(Keyframes, EaseAtHalf) {
  struct Row {
    uint32_t kind;
    int32_t at_half;
  } rows[] = {{EASE_LINEAR, 2048}, {EASE_IN, 1024}, {EASE_OUT, 3072},
              {EASE_SMOOTH, 2048}, {EASE_HOLD, 0},  {9, 2048}};
  for (const Row& r : rows) {
    EXPECT_EQ(ease(2048, r.kind), r.at_half) << r.kind;
    if (r.kind != EASE_HOLD) {
      EXPECT_EQ(ease(0, r.kind), 0) << r.kind;
      EXPECT_EQ(ease(4096, r.kind), 4096) << r.kind;
    }
  }
}

TEST(Keyframes, GeometricZoomPassesTheMiddle) {
  const CameraKey keys[] = {{0, 0, 0, 256, 0, EASE_LINEAR}, {100, 100, -50, 1024, 40, EASE_LINEAR}};
  Camera cam = fresh();
  track_sample(&cam, keys, 2, 50);
  EXPECT_EQ(cam.time, 50u);
  EXPECT_EQ(cam.zoom, 512);
  EXPECT_EQ(cam.x, 50 << 16);
  EXPECT_EQ(cam.y, -(25 << 16));
  EXPECT_EQ(cam.angle, 20);
}

TEST(Keyframes, EndsAndExactKeys) {
  const CameraKey keys[] = {
      {10, 1, 2, 300, 3, EASE_IN}, {20, 11, 12, 400, 13, EASE_OUT}, {40, 21, 22, 500, 23, EASE_SMOOTH}};
  struct Row {
    uint32_t t;
    int key;
  } rows[] = {{0, 0}, {9, 0}, {10, 0}, {20, 1}, {40, 2}, {41, 2}, {1000000, 2}};
  for (const Row& r : rows) {
    Camera cam = fresh();
    track_sample(&cam, keys, 3, r.t);
    const CameraKey& k = keys[r.key];
    EXPECT_EQ(cam.x, k.x << 16) << r.t;
    EXPECT_EQ(cam.y, k.y << 16) << r.t;
    EXPECT_EQ(cam.zoom, k.zoom) << r.t;
    EXPECT_EQ(cam.angle, k.angle) << r.t;
  }
  // Just before the next key every easing is just short of it.
  for (uint32_t kind = 0; kind <= 3; kind++) {
    const CameraKey two[] = {{0, 0, 0, 256, 0, kind}, {4096, 4096, 0, 256, 0, EASE_LINEAR}};
    Camera cam = fresh();
    track_sample(&cam, two, 2, 4095);
    if (kind == EASE_OUT)
      EXPECT_LE(cam.x, 4096 << 16);  // the fraction is short of 4096, ease-out rounds up to it
    else
      EXPECT_LT(cam.x, 4096 << 16) << kind;
    EXPECT_GT(cam.x, 4090 << 16) << kind;
  }
  EXPECT_EQ(track_find_key(keys, 3, 15), 0);
  EXPECT_EQ(track_find_key(keys, 1, 99), 0);
  EXPECT_EQ(track_find_key(keys, 0, 99), 0);
}

TEST(Keyframes, EmptyTrackOnlySetsTime) {
  Camera cam = fresh();
  camera_set_view(&cam, 9, 8, 700, 6);
  track_sample(&cam, nullptr, 0, 77);
  EXPECT_EQ(cam.time, 77u);
  EXPECT_EQ(cam.x, 9 << 16);
  EXPECT_EQ(cam.zoom, 700);
}

TEST(Keyframes, HoldJumpsAtTheNextKey) {
  const CameraKey keys[] = {{0, 10, 10, 256, 0, EASE_HOLD}, {100, 90, 90, 512, 100, EASE_LINEAR}};
  Camera cam = fresh();
  track_sample(&cam, keys, 2, 99);
  EXPECT_EQ(cam.x, 10 << 16);
  EXPECT_EQ(cam.zoom, 256);
  track_sample(&cam, keys, 2, 100);
  EXPECT_EQ(cam.x, 90 << 16);
  EXPECT_EQ(cam.zoom, 512);
  EXPECT_EQ(cam.angle, 100);
}

TEST(Keyframes, SplineTangents) {
  // Two spline keys: zero tangents at both ends, so the curve is the smoothstep polynomial.
  const CameraKey two[] = {{0, 0, 0, 256, 0, EASE_SPLINE}, {100, 100, 0, 256, 0, EASE_SPLINE}};
  Camera cam = fresh();
  track_sample(&cam, two, 2, 25);
  EXPECT_EQ(cam.x, (int32_t)std::floor(15.625 * 65536 + 0.5));
  EXPECT_EQ(cam.zoom, 256);
  // Three: the middle key gets the Catmull-Rom slope of its neighbours (1 texel per tick).
  const CameraKey three[] = {
      {0, 0, 0, 256, 0, EASE_SPLINE}, {100, 100, 0, 256, 0, EASE_SPLINE}, {200, 200, 0, 256, 0, EASE_SPLINE}};
  EXPECT_DOUBLE_EQ(key_tangent(three, 3, 1, 0), 1.0);
  EXPECT_DOUBLE_EQ(key_tangent(three, 3, 0, 0), 0.0);
  EXPECT_DOUBLE_EQ(key_tangent(three, 3, 2, 0), 0.0);
  track_sample(&cam, three, 3, 150);
  EXPECT_EQ(cam.x, (int32_t)(162.5 * 65536));
  // A neighbour that is not a spline key gives a zero tangent.
  CameraKey mixed[] = {
      {0, 0, 0, 256, 0, EASE_LINEAR}, {100, 100, 0, 256, 0, EASE_SPLINE}, {200, 200, 0, 256, 0, EASE_SPLINE}};
  EXPECT_DOUBLE_EQ(key_tangent(mixed, 3, 1, 0), 0.0);
}

TEST(Keyframes, SplineZoomIsClamped) {
  const CameraKey keys[] = {{0, 0, 0, 8, 0, EASE_SPLINE}, {100, 0, 0, 100000, 0, EASE_SPLINE}};
  Camera cam = fresh();
  track_sample(&cam, keys, 2, 0);
  EXPECT_EQ(cam.zoom, 16);
  track_sample(&cam, keys, 2, 99);
  EXPECT_EQ(cam.zoom, 16384);
  track_sample(&cam, keys, 2, 50);  // geometric middle: sqrt(8 * 100000) ~ 894
  EXPECT_EQ(cam.zoom, 894);
}

}  // namespace

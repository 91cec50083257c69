// Keyframe track evaluation: key lookup, the easing table, fixed-point interpolation with a
// geometric zoom, and the Hermite spline. Writes through camera_set_view (engine/camera.h).
#include "engine/keyframes.h"

#include <cmath>

#include "engine/camera.h"
#include "math/show_math.h"

// Turns a tick into a camera view: track_sample picks the governing key, then holds it, eases
// towards the next or hands the segment to track_spline. A segment runs from key k to k + 1, and
// the search guarantees that k + 1 is later than t, so the time differences used as divisors stay
// positive. If keys share a time, the last of them wins; if none has started, key 0 is returned.
int32_t track_find_key(const CameraKey* keys, int32_t count, uint32_t t) {
  // Every key is looked at, so the key after the result is always later than t, whatever
  // order a track is written in.
  int32_t k = 0;
  for (int32_t i = 1; i < count; i++)
    if (keys[i].time <= t) k = i;
  return k;
}

int32_t ease(int32_t f, uint32_t kind) {
  switch (kind) {
    case EASE_IN:
      return (f * f) >> 12;
    case EASE_OUT:
      return EASE_ONE - (((EASE_ONE - f) * (EASE_ONE - f)) >> 12);
    // f * f * (3 - 2f) in 12 bits, 12288 being 3.0: f = 1024 gives 256 * 10240 >> 12 = 640.
    case EASE_SMOOTH:
      return (((f * f) >> 12) * (12288 - 2 * f)) >> 12;
    case EASE_HOLD:
      return 0;
    default:
      return f;
  }
}

double key_channel(const CameraKey* key, int channel) {
  switch (channel) {
    case 0:
      return key->x;
    case 1:
      return key->y;
    case 2:
      return math_log(key->zoom <= 0 ? 1.0 : (double)key->zoom);
    default:
      return key->angle;
  }
}

double key_tangent(const CameraKey* keys, int32_t count, int32_t i, int channel) {
  if (i <= 0 || i >= count - 1) return 0.0;
  // Both segments meeting at key i must be splines; otherwise the curve starts or ends there with
  // zero slope.
  if (keys[i - 1].ease != EASE_SPLINE || keys[i].ease != EASE_SPLINE) return 0.0;
  if (!(keys[i - 1].time < keys[i].time && keys[i].time < keys[i + 1].time)) return 0.0;
  return (key_channel(&keys[i + 1], channel) - key_channel(&keys[i - 1], channel)) /
         (double)(keys[i + 1].time - keys[i - 1].time);
}

void track_spline(Camera* camera, const CameraKey* keys, int32_t count, int32_t k, uint32_t t) {
  const CameraKey* k0 = &keys[k];
  const CameraKey* k1 = &keys[k + 1];
  double d = (double)(k1->time - k0->time);
  double s = (double)(t - k0->time) / d;
  double s2 = s * s, s3 = s2 * s;
  double h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = 3 * s2 - 2 * s3, h11 = s3 - s2;
  double value[4];
  // Tangents are per tick, so d scales them to the 0..1 segment parameter.
  for (int c = 0; c < 4; c++)
    value[c] = key_tangent(keys, count, k, c) * h10 * d + key_channel(k0, c) * h00 +
               key_channel(k1, c) * h01 + key_tangent(keys, count, k + 1, c) * h11 * d;
  double lz = value[2];
  double lo = math_log((double)CAMERA_ZOOM_MIN), hi = math_log((double)CAMERA_ZOOM_MAX);
  // The spline can overshoot its keys, so zoom is limited while still a logarithm, before
  // math_exp.
  lz = lz < lo ? lo : (lz > hi ? hi : lz);
  camera->x = (int32_t)std::floor(value[0] * 65536.0 + 0.5);
  camera->y = (int32_t)std::floor(value[1] * 65536.0 + 0.5);
  camera->zoom = (int32_t)std::floor(math_exp(lz) + 0.5);
  camera->angle = (int32_t)std::floor(value[3] + 0.5);
}

void track_sample(Camera* camera, const CameraKey* keys, int32_t count, uint32_t t) {
  // Set even for an empty track, which leaves the view itself untouched.
  camera->time = t;
  if (count <= 0) return;
  int32_t k = track_find_key(keys, count, t);
  const CameraKey* k0 = &keys[k];
  // Past this test key k + 1 exists and t - k0->time cannot wrap below zero.
  if (k == count - 1 || t < k0->time || k0->ease == EASE_HOLD) {
    camera_set_view(camera, k0->x, k0->y, k0->zoom, k0->angle);
    return;
  }
  if (k0->ease == EASE_SPLINE) {
    track_spline(camera, keys, count, k, t);
    return;
  }
  const CameraKey* k1 = &keys[k + 1];
  // 64-bit so that keys far apart in time cannot overflow the 12-bit shift.
  int32_t f = (int32_t)(((uint64_t)(t - k0->time) << 12) / (uint64_t)(k1->time - k0->time));
  int32_t e = ease(f, k0->ease);
  // The shift by 4 lifts 12-bit fractions to 16.16: from 10 to 20 at e = 2048, 20480 << 4 adds
  // 5.0.
  camera->x = (int32_t)(((uint32_t)k0->x << 16) + ((uint32_t)((k1->x - k0->x) * e) << 4));
  camera->y = (int32_t)(((uint32_t)k0->y << 16) + ((uint32_t)((k1->y - k0->y) * e) << 4));
  if (k0->zoom == k1->zoom || k0->zoom <= 0 || k1->zoom <= 0)
    camera->zoom = k0->zoom;
  else
    camera->zoom = (int32_t)(k0->zoom * math_exp(math_log((double)k1->zoom / k0->zoom) * e / 4096.0) + 0.5);
  // No shortest-way turn: 1000 to 24 runs back through 512, while 1000 to 1048 crosses zero
  // forwards.
  camera->angle = k0->angle + (((k1->angle - k0->angle) * e) >> 12);
}

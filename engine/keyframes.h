// Keyframe tracks for scripted camera moves: static arrays of keys (position, zoom, angle at a
// tick, and the easing towards the next key), evaluated straight into a Camera
// (engine/camera.h). Simple easings are 12-bit fixed point, the spline double precision; zoom
// is always interpolated geometrically so 256 -> 1024 passes 512 half way.
#pragma once

#include <cstdint>

struct Camera;

enum EaseKind : uint32_t {
  EASE_LINEAR = 0,
  EASE_IN = 1,
  EASE_OUT = 2,
  EASE_SMOOTH = 3,  // smoothstep
  EASE_HOLD = 4,    // stays on this key until the next key's time
  EASE_SPLINE = 5,  // cubic Hermite with Catmull-Rom tangents between spline keys
};

constexpr int32_t EASE_ONE = 4096;  // 1.0 in easing fractions

struct CameraKey {
  uint32_t time;  // scene tick at which the camera is exactly here
  int32_t x, y;   // whole texels at the view centre
  int32_t zoom;   // 8.8
  int32_t angle;  // 1024ths of a turn, interpolated as a plain number
  uint32_t ease;  // EaseKind towards the next key
};

int32_t track_find_key(const CameraKey* keys, int32_t count, uint32_t t);
int32_t ease(int32_t f, uint32_t kind);
void track_sample(Camera* camera, const CameraKey* keys, int32_t count, uint32_t t);

double key_channel(const CameraKey* key, int channel);  // 0 x, 1 y, 2 ln(zoom), 3 angle
double key_tangent(const CameraKey* keys, int32_t count, int32_t index, int channel);  // per tick
void track_spline(Camera* camera, const CameraKey* keys, int32_t count, int32_t index, uint32_t t);

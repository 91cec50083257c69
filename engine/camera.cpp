// The camera: set-up, effective view with shake/sway/parallax, projection (the inverse of the
// drawers' screen mapping), the follow step and the clamp to a non-repeating texture.
// Leans on sine_table_1024 (engine/numeric.h) and the Texture record (engine/texture.h).
#include "engine/camera.h"

#include <cmath>

#include "core/present.h"
#include "engine/numeric.h"
#include "engine/texture.h"
#include "math/show_math.h"

// The mask wraps negative or oversized indices into the table, so callers pass raw sums; 1024
// steps make a turn, and adding 256 to an angle gives its cosine.
static inline int32_t S(int32_t i) { return sine_table_1024[i & ANGLE_MASK]; }

// Builds the table that S reads, so this has to run before a view is projected unless something
// else has built it. View and pivot both start at (160, 100), which makes the parallax offset
// zero.
void camera_init(Camera* camera) {
  build_sine_table_1024();
  camera->shake = 0;
  camera->sway = 0;
  camera->time = 0;
  camera_set_follow(camera, 0, 0, 0);
  camera->follow_x = 0;
  camera->follow_y = 0;
  camera->follow_last_time = 0;
  camera->follow_active = 0;
  camera_reset_clip(camera);
  camera_set_view(camera, 160, 100, 256, 0);
  camera_set_pivot(camera, 160, 100);
}

void camera_reset_clip(Camera* camera) {
  camera->clip_x = 0;
  camera->clip_y = 0;
  camera->clip_width = SCREEN_WIDTH;
  camera->clip_height = SCREEN_HEIGHT;
}

// Cutting a negative origin also shortens the size: x -10 with w 50 becomes x 0 with w 40. The
// origin is settled first because the right and bottom cuts are measured from it.
void camera_set_clip(Camera* camera, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (x < 0) {
    w += x;
    x = 0;
  }
  if (y < 0) {
    h += y;
    y = 0;
  }
  // A rectangle starting beyond the screen keeps an origin on it, with nothing to draw.
  if (x > SCREEN_WIDTH) x = SCREEN_WIDTH;
  if (y > SCREEN_HEIGHT) y = SCREEN_HEIGHT;
  if (x + w > SCREEN_WIDTH) w = SCREEN_WIDTH - x;
  if (y + h > SCREEN_HEIGHT) h = SCREEN_HEIGHT - y;
  camera->clip_x = x;
  camera->clip_y = y;
  // A rectangle wholly left of the screen, such as x -50 with w 20, arrives here with w -30 and
  // ends up empty.
  camera->clip_width = w < 0 ? 0 : w;
  camera->clip_height = h < 0 ? 0 : h;
}

void camera_set_view(Camera* camera, int32_t x, int32_t y, int32_t zoom, int32_t angle) {
  // Whole pixels become 16.16; the shift is done unsigned because shifting a negative signed value
  // left is not portable.
  camera->x = (int32_t)((uint32_t)x << 16);
  camera->y = (int32_t)((uint32_t)y << 16);
  camera->zoom = zoom;
  camera->angle = angle;
}

void camera_set_pivot(Camera* camera, int32_t x, int32_t y) {
  camera->pivot_x = (int32_t)((uint32_t)x << 16);
  camera->pivot_y = (int32_t)((uint32_t)y << 16);
}

void camera_set_shake(Camera* camera, int32_t amplitude, int32_t sway) {
  // The upper bound protects the 32-bit shake product in camera_effective_view: amplitude times 3
  // * 1024 * 64 fits only up to 10922.
  camera->shake = amplitude < 0 ? 0 : (amplitude > CAMERA_SHAKE_MAX ? CAMERA_SHAKE_MAX : amplitude);
  camera->sway = sway;
}

void camera_set_time(Camera* camera, uint32_t tick) { camera->time = tick; }

void camera_set_follow(Camera* camera, int32_t width, int32_t height, int32_t half_life) {
  camera->follow_width = width < 0 ? 0 : width;
  camera->follow_height = height < 0 ? 0 : height;
  camera->follow_half_life = half_life < 0 ? 0 : half_life;
}

// The next camera_follow then jumps straight to its target instead of easing towards it.
void camera_reset_follow(Camera* camera) { camera->follow_active = 0; }

// The stored zoom is kept as given and limited only on reading; 256 is one to one.
int32_t camera_zoom(const Camera* camera) {
  int32_t z = camera->zoom;
  return z < CAMERA_ZOOM_MIN ? CAMERA_ZOOM_MIN : (z > CAMERA_ZOOM_MAX ? CAMERA_ZOOM_MAX : z);
}

// Changes nothing in the camera: shake and sway depend on the stored time alone, so the same tick
// gives the same view. Parallax 256 moves a layer fully with the view; at 128, a view 20 pixels
// right of the pivot puts the layer's view 10 pixels right of it.
void camera_effective_view(const Camera* camera, int32_t parallax, int32_t* out_x, int32_t* out_y,
                           int32_t* out_angle) {
  // The time products wrap like the unsigned tick they come from.
  uint32_t t = camera->time;
  int32_t sx = 0, sy = 0;
  int32_t a = camera->shake;
  if (a != 0) {
    // The weighted sines peak at 3 * 1024, so amplitude 4 gives at most 4 * 3072 * 64 / 3 =
    // 262144, which is 4 pixels in 16.16.
    sx = (a * (2 * S((int32_t)(37u * t)) + S((int32_t)(91u * t + 200u))) * 64) / 3;
    sy = (a * (2 * S((int32_t)(29u * t + 500u)) + S((int32_t)(73u * t + 800u))) * 64) / 3;
  }
  int32_t angle = camera->angle;
  int32_t w = camera->sway;
  if (w != 0)
    angle +=
        (int32_t)(((int64_t)w * (2 * S((int32_t)(23u * t + 100u)) + S((int32_t)(59u * t + 700u)))) / 3072);
  // 16.16 offset >> 8 gives 24.8; times the 8.8 parallax gives 16.16 again.
  int64_t ox = ((int64_t)sx + camera->x - camera->pivot_x) >> 8;
  int64_t oy = ((int64_t)sy + camera->y - camera->pivot_y) >> 8;
  *out_x = (int32_t)(camera->pivot_x + parallax * ox);
  *out_y = (int32_t)(camera->pivot_y + parallax * oy);
  *out_angle = angle;
}

void camera_steps(int32_t zoom, int32_t angle, int32_t* c, int32_t* s) {
  // Zoom 512 gives 32768, half a texel per pixel. Zoom must be above 8, or the products with the
  // sine below can leave 32 bits.
  int32_t k = (1 << 24) / zoom;  // 16.16 texels per pixel
  *c = (S(angle + 256) * k) >> 10;
  *s = (S(angle) * k) >> 10;
}

// Turns a world offset into a screen offset: at angle 256 and scale 2, (3, 0) becomes (0, 6).
void view_rotate(double scale, int32_t angle, double dx, double dy, double* rx, double* ry) {
  double c = S(angle + 256) / 1024.0;
  double n = S(angle) / 1024.0;
  *rx = (c * dx - n * dy) * scale;
  *ry = (n * dx + c * dy) * scale;
}

void view_unrotate(double scale, int32_t angle, double rx, double ry, double* dx, double* dy) {
  double c = S(angle + 256) / 1024.0;
  double n = S(angle) / 1024.0;
  // The tabled sine and cosine are rounded, so c^2 + n^2 is not quite 1; dividing by it makes
  // this the exact inverse of view_rotate (a follow step without dead zone and smoothing then
  // lands on its target at every angle, not 0.03% beside it).
  double norm = c * c + n * n;
  *dx = (c * rx + n * ry) / (scale * norm);
  *dy = (-n * rx + c * ry) / (scale * norm);
}

// The screen position is written even when the point lies outside the clip; the result only tells
// whether it is inside.
int camera_project(const Camera* camera, int32_t parallax, int32_t world_x, int32_t world_y,
                   int32_t* screen_x, int32_t* screen_y) {
  int32_t ex, ey, a;
  camera_effective_view(camera, parallax, &ex, &ey, &a);
  double dx = world_x - ex / 65536.0;
  double dy = world_y - ey / 65536.0;
  double rx, ry;
  view_rotate(camera_zoom(camera) / 256.0, a, dx, dy, &rx, &ry);
  int32_t cx = camera->clip_x + camera->clip_width / 2;
  int32_t cy = camera->clip_y + camera->clip_height / 2;
  // Floor of the value plus a half rounds the same way on both sides of zero, where a plain cast
  // would pull negative offsets towards the centre.
  int32_t px = cx + (int32_t)std::floor(rx + 0.5);
  int32_t py = cy + (int32_t)std::floor(ry + 0.5);
  *screen_x = px;
  *screen_y = py;
  return px >= camera->clip_x && px < camera->clip_x + camera->clip_width && py >= camera->clip_y &&
         py < camera->clip_y + camera->clip_height;
}

// Only the excess over the border is returned, so motion starts smoothly: with half 20, 30 gives
// 10 and 15 gives 0.
static double dead_zone(double v, double half) {
  if (v > half) return v - half;
  if (v < -half) return v + half;
  return 0.0;
}

void camera_follow(Camera* camera, int32_t target_x, int32_t target_y, uint32_t tick) {
  camera->time = tick;
  // The first step, or a tick that ran backwards, snaps to the target; otherwise the unsigned
  // difference below would wrap to a huge time.
  if (!camera->follow_active || tick < camera->follow_last_time) {
    camera->follow_x = (int32_t)((uint32_t)target_x << 16);
    camera->follow_y = (int32_t)((uint32_t)target_y << 16);
    camera->follow_active = 1;
  } else {
    double scale = camera_zoom(camera) / 256.0;
    double dx = target_x - camera->follow_x / 65536.0;
    double dy = target_y - camera->follow_y / 65536.0;
    double rx, ry;
    // The dead zone is measured in screen pixels, so the offset is rotated and scaled first and
    // turned back afterwards. The plain angle is used, which keeps sway out of the follow.
    view_rotate(scale, camera->angle, dx, dy, &rx, &ry);
    rx = dead_zone(rx, camera->follow_width / 2.0);
    ry = dead_zone(ry, camera->follow_height / 2.0);
    if (camera->follow_half_life > 0) {
      // The share of the distance left over: half-life 10 after 20 ticks keeps 0.25. Two steps of
      // 10 ticks keep the same share, so the pace does not depend on the frame rate.
      double keep = math_pow(0.5, (double)(tick - camera->follow_last_time) / camera->follow_half_life);
      rx *= 1.0 - keep;
      ry *= 1.0 - keep;
    }
    view_unrotate(scale, camera->angle, rx, ry, &dx, &dy);
    camera->follow_x += (int32_t)std::floor(dx * 65536.0 + 0.5);
    camera->follow_y += (int32_t)std::floor(dy * 65536.0 + 0.5);
  }
  camera->follow_last_time = tick;
  // Replaces any position from camera_set_view. A clamp alters only x and y, not the follow
  // position, so it has to be applied again after each follow step.
  camera->x = camera->follow_x;
  camera->y = camera->follow_y;
}

// Clamps one axis of the view; returns the new 16.16 value.
static int32_t clamp_axis(int32_t value, double half, int32_t extent) {
  double p = value / 65536.0;
  double q = p;
  // Tested first, because a view wider than the texture cannot satisfy both edges; it is centred
  // instead.
  if (2.0 * half >= extent)
    q = extent / 2.0;
  else if (p < half)
    q = half;
  else if (p > extent - half)
    q = extent - half;
  // An unmoved value goes back untouched, so the caller's comparison reports only real clamping.
  if (q == p) return value;
  return (int32_t)std::floor(q * 65536.0 + 0.5);
}

int camera_clamp_to_texture(Camera* camera, const Texture* texture) {
  if (!texture || texture->width <= 0 || texture->height <= 0) return 0;
  double s = camera_zoom(camera) / 256.0;
  double c = std::abs(S(camera->angle + 256)) / 1024.0;
  double n = std::abs(S(camera->angle)) / 1024.0;
  double w = camera->clip_width, h = camera->clip_height;
  // Half the bounding box of the rotated clip in texels, plus one screen pixel of margin. At 320
  // wide, zoom 256 and angle 0 this is 161, so a 640-wide texture holds x within 161 to 479.
  double half_x = (c * w / 2 + n * h / 2) / s + 1 / s;
  double half_y = (n * w / 2 + c * h / 2) / s + 1 / s;
  int32_t x0 = camera->x, y0 = camera->y;
  uint32_t mode = texture->wrap_mode;
  // Mode 2 leaves both axes free, mode 3 only x and mode 4 only y.
  if (mode != 2 && mode != 3) camera->x = clamp_axis(camera->x, half_x, texture->width);
  if (mode != 2 && mode != 4) camera->y = clamp_axis(camera->y, half_y, texture->height);
  return camera->x != x0 || camera->y != y0;
}

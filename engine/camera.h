// A 2-D view onto a texture plane: centre point, zoom, rotation, clip rectangle, procedural
// shake and sway, parallax around a pivot, a smoothed follow mode and a clamp to the texture.
// Every computation reads sine_table_1024 (engine/numeric.h), which camera_init builds.
#pragma once

#include <cstdint>

struct Texture;

constexpr int32_t CAMERA_ZOOM_MIN = 16;     // 8.8
constexpr int32_t CAMERA_ZOOM_MAX = 16384;  // 8.8
constexpr int32_t CAMERA_SHAKE_MAX = 32;    // pixels

struct Camera {
  int32_t x, y;            // 16.16 texture point at the centre of the clip rectangle
  int32_t zoom;            // 8.8; 256 = one texel per pixel (used clamped)
  int32_t angle;           // 1024ths of a turn
  int32_t clip_x, clip_y;  // screen rectangle drawn into, inside 320x200
  int32_t clip_width, clip_height;
  int32_t pivot_x, pivot_y;    // 16.16 point that parallax scales around
  int32_t shake;               // pixels, 0..32
  int32_t sway;                // rotation wobble amplitude, angle steps
  uint32_t time;               // tick driving shake and sway
  int32_t follow_x, follow_y;  // 16.16 smoothed position of the follow step
  int32_t follow_width;        // dead zone, screen pixels
  int32_t follow_height;
  int32_t follow_half_life;   // ticks; 0 = no smoothing
  uint32_t follow_last_time;  // tick of the previous follow step
  int32_t follow_active;      // 0 until the first follow step after a reset
};

void camera_init(Camera* camera);
void camera_reset_clip(Camera* camera);
void camera_set_clip(Camera* camera, int32_t x, int32_t y, int32_t w, int32_t h);
void camera_set_view(Camera* camera, int32_t x, int32_t y, int32_t zoom, int32_t angle);
void camera_set_pivot(Camera* camera, int32_t x, int32_t y);
void camera_set_shake(Camera* camera, int32_t amplitude, int32_t sway);
void camera_set_time(Camera* camera, uint32_t tick);
void camera_set_follow(Camera* camera, int32_t width, int32_t height, int32_t half_life);
void camera_reset_follow(Camera* camera);
int32_t camera_zoom(const Camera* camera);

// The view used for a layer at this parallax (8.8): 16.16 centre and angle, shake and sway in.
void camera_effective_view(const Camera* camera, int32_t parallax, int32_t* out_x, int32_t* out_y,
                           int32_t* out_angle);
// Screen position of a whole-texel world point; 1 when it lies inside the clip rectangle.
int camera_project(const Camera* camera, int32_t parallax, int32_t world_x, int32_t world_y,
                   int32_t* screen_x, int32_t* screen_y);
void camera_follow(Camera* camera, int32_t target_x, int32_t target_y, uint32_t tick);
int camera_clamp_to_texture(Camera* camera, const Texture* texture);

// Texture-space offset <-> screen-space offset at scale s (zoom / 256) and angle a.
void view_rotate(double scale, int32_t angle, double dx, double dy, double* rx, double* ry);
void view_unrotate(double scale, int32_t angle, double rx, double ry, double* dx, double* dy);

// The per-pixel steps of the screen mapping shared with the drawers: one pixel right moves the
// texture point by (c, -s), one row down by (s, c); all 16.16.
void camera_steps(int32_t zoom, int32_t angle, int32_t* c, int32_t* s);

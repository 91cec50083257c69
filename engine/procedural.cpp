// Probe silhouette, streak and hash star fields, and the screen-tile texture renderer.
// Leans on gfx/draw.h, hash32 and sine_table_256 (engine/numeric.h), the back buffer
// (core/present.h) and the pump hook (engine/pump.h).
#include "engine/procedural.h"

#include <cstring>

#include "core/present.h"
#include "engine/numeric.h"
#include "engine/pump.h"
#include "engine/texture.h"
#include "gfx/draw.h"

const int32_t probe_outline[PROBE_OUTLINE_POINTS][2] = {
    {40, 800},  {56, 768},  {190, 742}, {228, 712}, {246, 600}, {262, 470}, {266, 420}, {244, 396},
    {220, 420}, {204, 560}, {182, 650}, {162, 560}, {170, 470}, {160, 380}, {146, 220}, {126, 30},
    {150, 10},  {146, 0},   {50, 0},    {58, 30},   {62, 220},  {22, 410},
};

constexpr int32_t PROBE_DISH_Y = 905;
constexpr int32_t PROBE_DISH_RADIUS = 108;

void scale_point(int32_t cx, int32_t cy, int32_t scale, int32_t px, int32_t py, int32_t* out_x,
                 int32_t* out_y) {
  *out_x = cx + (scale * px) / 1024;
  *out_y = cy - (scale * py) / 1024;  // outline y points up, screen y down
}

void draw_probe(int32_t cx, int32_t cy, int32_t scale, uint8_t colour, int filled) {
  Point poly[PROBE_POLYGON_POINTS];
  int n = 0;
  for (int i = 0; i < PROBE_OUTLINE_POINTS; i++, n++)
    scale_point(cx, cy, scale, probe_outline[i][0], probe_outline[i][1], &poly[n].x, &poly[n].y);
  scale_point(cx, cy, scale, 0, 404, &poly[n].x, &poly[n].y);
  n++;
  for (int i = PROBE_OUTLINE_POINTS - 1; i >= 0; i--, n++)
    scale_point(cx, cy, scale, -probe_outline[i][0], probe_outline[i][1], &poly[n].x, &poly[n].y);
  scale_point(cx, cy, scale, 0, 820, &poly[n].x, &poly[n].y);
  n++;
  int32_t dx, dy;
  scale_point(cx, cy, scale, 0, PROBE_DISH_Y, &dx, &dy);
  int32_t r = scale * PROBE_DISH_RADIUS / 1024;
  if (r < 1) r = 1;
  if (filled) {
    fill_polygon(poly, n, colour);
    fill_circle(dx, dy, r, colour);
  } else {
    draw_polyline(poly, n, colour);
    draw_circle(dx, dy, r, colour);
  }
}

uint32_t streak_period(int32_t front) {
  if (front < 0) front = 0;
  uint32_t p = (uint32_t)front + 24;
  if (front < 328) p += 6 * (uint32_t)(328 - front);
  return p;
}

void draw_streak_stars(uint32_t t, int32_t count, int32_t y_min, int32_t y_max, int32_t front, uint32_t speed,
                       uint8_t streak_colour, uint32_t streak_colours, uint8_t dot_colour,
                       uint32_t dot_colours, uint32_t salt) {
  if (y_max < y_min) return;  // no rows to place particles on
  if (front < 0) front = 0;
  uint32_t period = streak_period(front);
  uint32_t rows = (uint32_t)(y_max - y_min) + 1;
  uint32_t cn = streak_colours ? streak_colours : 1;
  uint32_t dn = dot_colours ? dot_colours : 1;
  for (int32_t i = 0; i < count; i++) {
    uint32_t r = hash32((uint32_t)i, salt);
    int32_t y = y_min + (int32_t)(r % rows);
    uint32_t f = ((r >> 8) & 255) + 150;
    uint32_t x = ((r >> 16) % period + (t * speed * f) / 17920) % period;
    uint32_t len = (speed * f) / 2560;
    if (len < 1) len = 1;
    if (x < (uint32_t)front) {
      draw_line((int32_t)x - (int32_t)len, y, (int32_t)x, y, (uint8_t)(streak_colour + (r >> 24) % cn));
    } else {
      int32_t xs = front + (int32_t)((x - (uint32_t)front) / 6);
      int32_t ys = y + sine_table_256[((r >> 4) + 9 * t) & ANGLE_MASK] / 64;
      uint8_t c = (uint8_t)(dot_colour + (r >> 24) % dn);
      put_pixel(xs, ys, c);
      put_pixel(xs + 1, ys, c);
    }
  }
}

void draw_hash_stars(int32_t x, int32_t y, int32_t offset_x, int32_t offset_y, int32_t width, int32_t height,
                     int32_t count, uint8_t colour, uint32_t colours, uint32_t salt) {
  if (width <= 0 || height <= 0) return;  // an empty rectangle holds no stars
  uint32_t cn = colours ? colours : 1;
  for (int32_t i = 0; i < count; i++) {
    uint32_t m = hash32((uint32_t)i, salt);
    int32_t px = (int32_t)((uint32_t)(x + offset_x) + m % (uint32_t)width);
    int32_t py = (int32_t)((uint32_t)(y + offset_y) + (m >> 11) % (uint32_t)height);
    uint32_t o = (m >> 22) % cn;
    put_pixel(px, py, (uint8_t)(colour + o));
    if (((m >> 28) & 7) == 0 && cn >= 2) {
      put_pixel(px + 1, py, (uint8_t)(colour + o / 2));
      put_pixel(px, py + 1, (uint8_t)(colour + o / 2));
    }
  }
}

void render_into_texture(Texture* texture, TileDraw draw) {
  if (!texture->pixels || !back_buffer || !draw) return;
  int32_t w = texture->width, h = texture->height;
  for (int32_t ty = 0; ty < h; ty += RENDER_TILE_HEIGHT) {
    for (int32_t tx = 0; tx < w; tx += RENDER_TILE_WIDTH) {
      clear_screen(0);
      draw(-tx, -ty);
      int32_t cols = w - tx < RENDER_TILE_WIDTH ? w - tx : RENDER_TILE_WIDTH;
      int32_t rows = h - ty < RENDER_TILE_HEIGHT ? h - ty : RENDER_TILE_HEIGHT;
      for (int32_t r = 0; r < rows; r++)
        std::memcpy(texture->pixels + (size_t)(ty + r) * w + tx, back_buffer + r * SCREEN_WIDTH,
                    (size_t)cols);
      engine_pump();
    }
  }
}

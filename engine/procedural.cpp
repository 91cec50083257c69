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

namespace {

// What every streak field shares: its rows, colours and speed, and how one particle is drawn.
struct StreakField {
  uint32_t t;
  int32_t y_min;
  uint32_t rows;
  uint32_t speed;
  uint8_t streak_colour, dot_colour;
  uint32_t streak_colours, dot_colours;
};

StreakField streak_field(uint32_t t, int32_t y_min, int32_t y_max, uint32_t speed, uint8_t streak_colour,
                         uint32_t streak_colours, uint8_t dot_colour, uint32_t dot_colours) {
  return {t,
          y_min,
          uint32_t(y_max - y_min) + 1,
          speed,
          streak_colour,
          dot_colour,
          streak_colours ? streak_colours : 1,
          dot_colours ? dot_colours : 1};
}

// Particle r at x (0 .. period - 1): a streak left of the front, a slowed, bobbing dot past it.
void draw_particle(const StreakField& f, uint32_t r, uint32_t x, int32_t front) {
  int32_t y = f.y_min + int32_t(r % f.rows);
  if (x < uint32_t(front)) {
    uint32_t len = (f.speed * (((r >> 8) & 255) + 150)) / 2560;
    if (len < 1) len = 1;
    draw_line(int32_t(x) - int32_t(len), y, int32_t(x), y,
              uint8_t(f.streak_colour + (r >> 24) % f.streak_colours));
  } else {
    int32_t xs = front + int32_t((x - uint32_t(front)) / 6);
    int32_t ys = y + sine_table_256[((r >> 4) + 9 * f.t) & ANGLE_MASK] / 64;
    uint8_t c = uint8_t(f.dot_colour + (r >> 24) % f.dot_colours);
    put_pixel(xs, ys, c);
    put_pixel(xs + 1, ys, c);
  }
}

// Distance particle r has run by tick t, in pixels.
uint32_t streak_run(uint32_t r, uint32_t t, uint32_t speed) {
  return (t * speed * (((r >> 8) & 255) + 150)) / 17920;
}

}  // namespace

void draw_streak_stars(uint32_t t, int32_t count, int32_t y_min, int32_t y_max, int32_t front, uint32_t speed,
                       uint8_t streak_colour, uint32_t streak_colours, uint8_t dot_colour,
                       uint32_t dot_colours, uint32_t salt) {
  if (y_max < y_min) return;  // no rows to place particles on
  if (front < 0) front = 0;
  const uint32_t period = streak_period(front);
  const StreakField f =
      streak_field(t, y_min, y_max, speed, streak_colour, streak_colours, dot_colour, dot_colours);
  for (int32_t i = 0; i < count; i++) {
    uint32_t r = hash32((uint32_t)i, salt);
    uint32_t x = ((r >> 16) % period + streak_run(r, t, speed)) % period;
    draw_particle(f, r, x, front);
  }
}

uint32_t streak_position(uint32_t r, uint32_t t, uint32_t speed, const StreakStretch* stretches, int count) {
  if (count < 1) return 0;
  int32_t front = stretches[0].front < 0 ? 0 : stretches[0].front;
  uint32_t period = streak_period(front);
  uint32_t x = (r >> 16) % period;
  uint32_t run = 0;  // streak_run at the tick x stands at
  for (int k = 0;; k++) {
    if (k > 0) {
      // The front moves: streaks left of both places keep theirs; the part of the period from
      // the nearer place to its end (the dots and the hidden tail) is scaled onto its new
      // length, so no dot moves further on screen than the front itself.
      int32_t next = stretches[k].front < 0 ? 0 : stretches[k].front;
      uint32_t m = uint32_t(front < next ? front : next);
      uint32_t next_period = streak_period(next);
      if (x >= m) x = m + uint32_t(uint64_t(x - m) * (next_period - m) / (period - m));  // below next_period
      front = next;
      period = next_period;
    }
    // Up to the last tick of stretch k (or t) the particle runs on, wrapping by this period.
    uint32_t end = k + 1 < count && stretches[k + 1].start <= t ? stretches[k + 1].start - 1 : t;
    uint32_t run_end = streak_run(r, end, speed);
    x += run_end - run;
    run = run_end;
    if (x >= period) x %= period;  // most stretches are a tick or two long: no division
    if (end == t) return x;
  }
}

void draw_streak_stars_moving(uint32_t t, int32_t count, int32_t y_min, int32_t y_max,
                              const StreakStretch* stretches, int stretch_count, uint32_t speed,
                              uint8_t streak_colour, uint32_t streak_colours, uint8_t dot_colour,
                              uint32_t dot_colours, uint32_t salt) {
  if (y_max < y_min || stretch_count < 1) return;
  int32_t front = stretches[0].front;
  for (int k = 1; k < stretch_count && stretches[k].start <= t; k++) front = stretches[k].front;
  if (front < 0) front = 0;
  const StreakField f =
      streak_field(t, y_min, y_max, speed, streak_colour, streak_colours, dot_colour, dot_colours);
  for (int32_t i = 0; i < count; i++) {
    uint32_t r = hash32((uint32_t)i, salt);
    draw_particle(f, r, streak_position(r, t, speed, stretches, stretch_count), front);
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

// Drawing helpers several scenes share: the probe's silhouette from a fixed outline, two star
// fields generated on the fly from hash32 (engine/numeric.h) so each frame follows from the
// tick alone, and a tiler that renders a texture bigger than the screen through the back
// buffer. Draws with the primitives of gfx/draw.h.
#pragma once

#include <cstdint>

struct Texture;

constexpr int PROBE_OUTLINE_POINTS = 22;
constexpr int PROBE_POLYGON_POINTS = 46;
constexpr int RENDER_TILE_WIDTH = 319;  // screen column 319 is never copied
constexpr int RENDER_TILE_HEIGHT = 200;

// The right half of the probe, 1/1024ths of the drawing scale, y up.
extern const int32_t probe_outline[PROBE_OUTLINE_POINTS][2];

void scale_point(int32_t cx, int32_t cy, int32_t scale, int32_t px, int32_t py, int32_t* out_x,
                 int32_t* out_y);
void draw_probe(int32_t cx, int32_t cy, int32_t scale, uint8_t colour, int filled);
void draw_streak_stars(uint32_t t, int32_t count, int32_t y_min, int32_t y_max, int32_t front, uint32_t speed,
                       uint8_t streak_colour, uint32_t streak_colours, uint8_t dot_colour,
                       uint32_t dot_colours, uint32_t salt);
void draw_hash_stars(int32_t x, int32_t y, int32_t offset_x, int32_t offset_y, int32_t width, int32_t height,
                     int32_t count, uint8_t colour, uint32_t colours, uint32_t salt);

typedef void (*TileDraw)(int32_t offset_x, int32_t offset_y);
// Fills the texture by calling draw(-tx, -ty) on a cleared back buffer for each screen tile.
void render_into_texture(Texture* texture, TileDraw draw);

// The streak field's wrap period in pixels for a front line position.
uint32_t streak_period(int32_t front);

// A front that moves: from tick `start` on (until the next stretch) the front line stands at
// `front`. A field's stretches are in tick order, the first from tick 0.
struct StreakStretch {
  uint32_t start;
  int32_t front;
};

// Where particle r (its hash) of a streak field stands at tick t, 0 .. period - 1, when the
// front has moved through the stretches. Over one stretch it is the fixed-front position of
// draw_streak_stars. Where the front moves, the period (and with it the room for dots past the
// front) changes: the particles left of the front run on untouched, the part of the period past
// it is scaled to its new length (no dot moves further on screen than the front), and from
// there all run on and wrap by the new period.
uint32_t streak_position(uint32_t r, uint32_t t, uint32_t speed, const StreakStretch* stretches, int count);
// draw_streak_stars with the front of the stretch holding t, each particle at its streak_position:
// the particles flow on continuously while the front moves instead of being dealt out afresh
// whenever it moves by a pixel.
void draw_streak_stars_moving(uint32_t t, int32_t count, int32_t y_min, int32_t y_max,
                              const StreakStretch* stretches, int stretch_count, uint32_t speed,
                              uint8_t streak_colour, uint32_t streak_colours, uint8_t dot_colour,
                              uint32_t dot_colours, uint32_t salt);

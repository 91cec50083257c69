// The two texture-mapping drawers over a camera's clip rectangle: draw_texture_rotozoom (the
// tiled plane's rows, or the general row with its key and coverage table) and
// draw_texture_under (runs of colour 0 only). The mapping is resolved once per draw; the rows
// come from engine/texture_tiled.cpp and engine/texture_keyed.cpp. Leans on the camera's
// screen mapping (engine/camera.h), the back buffer (core/present.h), the tiled blocks
// (engine/texture_blocks.h) and the pump hook (engine/pump.h).
#include "core/present.h"
#include "engine/camera.h"
#include "engine/pump.h"
#include "engine/texture_blocks.h"
#include "engine/texture_runs.h"

// The mapping shared by both drawers, resolved once per draw.
struct MapSetup {
  int32_t ex, ey;  // 16.16 effective view, wrapped on repeating axes
  int32_t c, s;    // 16.16 steps
  int32_t cx, cy;  // clip centre
  bool tiled;      // fast tiled path allowed
};

static void map_setup(const Camera* camera, const Texture* t, int32_t parallax, MapSetup* m) {
  int32_t angle;
  camera_effective_view(camera, parallax, &m->ex, &m->ey, &angle);
  int32_t z = camera_zoom(camera);
  int32_t k = (1 << 24) / z;
  camera_steps(z, angle, &m->c, &m->s);
  int32_t W = t->width << 16, H = t->height << 16;
  uint32_t mode = t->wrap_mode;
  if (wrap_repeats_x(mode)) m->ex = wrap_index(m->ex, W);
  if (wrap_repeats_y(mode)) m->ey = wrap_index(m->ey, H);
  m->tiled = mode == TEXTURE_WRAP_REPEAT && k < W && k < H;
  m->cx = camera->clip_x + camera->clip_width / 2;
  m->cy = camera->clip_y + camera->clip_height / 2;
}

static bool drawable(const Camera* camera, const Texture* t) {
  // A clip rectangle written by hand outside the screen draws nothing rather than past the buffer.
  return t && t->pixels && t->width > 0 && t->height > 0 && t->width <= 32767 && t->height <= 32767 &&
         back_buffer && camera->clip_width > 0 && camera->clip_height > 0 && camera->clip_x >= 0 &&
         camera->clip_y >= 0 && camera->clip_x + camera->clip_width <= SCREEN_WIDTH &&
         camera->clip_y + camera->clip_height <= SCREEN_HEIGHT;
}

void draw_texture_rotozoom(const Camera* camera, const Texture* texture, int32_t parallax, int32_t key) {
  if (!drawable(camera, texture)) return;
  MapSetup m;
  map_setup(camera, texture, parallax, &m);
  bool keyed = key >= 0;
  int32_t du = m.c, dv = -m.s;
  int32_t dx = camera->clip_x - m.cx;
  int32_t dy = camera->clip_y - m.cy;
  int64_t u0 = (int64_t)m.ex + (int64_t)dx * m.c + (int64_t)dy * m.s;
  int64_t v0 = (int64_t)m.ey - (int64_t)dx * m.s + (int64_t)dy * m.c;
  uint8_t* dst = back_buffer + camera->clip_y * SCREEN_WIDTH + camera->clip_x;
  if (m.tiled) {
    // Row starts are carried inside the tile: one step down moves less than a tile.
    int32_t W = texture->width << 16, H = texture->height << 16;
    int32_t u = (int32_t)(u0 % W), v = (int32_t)(v0 % H);
    u = u < 0 ? u + W : u;
    v = v < 0 ? v + H : v;
    bool key_used = keyed && key <= 255;
    int32_t banded = 0;                            // rows whose first `skip` columns the blocks drew
    if (!key_used && !(du == FIX_ONE && dv == 0))  // rotated or zoomed (the 1:1 view copies rows)
      banded = texture_draw_tiled_blocks(texture, dst, (uint32_t)u, (uint32_t)v, du, dv, m.s, m.c,
                                         camera->clip_width, camera->clip_height);
    int32_t skip = camera->clip_width & ~7;
    for (int32_t row = 0; row < camera->clip_height; row++, dst += SCREEN_WIDTH) {
      if (row >= banded) {
        texture_tiled_row(texture, dst, u, v, du, dv, camera->clip_width, key_used, (uint8_t)key);
      } else if (skip < camera->clip_width) {
        // The blocks need powers of two, so a mask brings the column's point into the tile.
        int32_t uu = (int32_t)(((uint32_t)u + (uint32_t)skip * (uint32_t)du) & (uint32_t)(W - 1));
        int32_t vv = (int32_t)(((uint32_t)v + (uint32_t)skip * (uint32_t)dv) & (uint32_t)(H - 1));
        texture_tiled_row(texture, dst + skip, uu, vv, du, dv, camera->clip_width - skip, false, 0);
      }
      u = rewrap(u + m.s, W);
      v = rewrap(v + m.c, H);
    }
    return;
  }
  // A keyed draw with a coverage table for this key skips rows with nothing to draw at the
  // cost of one table lookup: in the border and clamp modes every texel a row reads, inside
  // or clamped, lies in the texture box between its two ends, so when that box holds only key
  // texels the row leaves the back buffer as it is.
  uint32_t mode = texture->wrap_mode;
  bool skip_rows = key >= 0 && key <= 255 && texture->coverage && texture->coverage_key == key &&
                   !wrap_repeats_x(mode) && !wrap_repeats_y(mode);
  int32_t count = camera->clip_width;
  BandMask bands;
  bands.band = -1;
  for (int32_t row = 0; row < camera->clip_height; row++, dst += SCREEN_WIDTH) {
    int32_t u = (int32_t)(uint32_t)(u0 + (int64_t)row * m.s);
    int32_t v = (int32_t)(uint32_t)(v0 + (int64_t)row * m.c);
    if (skip_rows && texture_row_is_clear(texture, u, v, du, dv, count)) continue;
    texture_general_row(texture, dst, u, v, du, dv, count, key, &bands);
  }
}

void draw_texture_span(const Texture* texture, uint8_t* dst, int32_t u, int32_t v, int32_t du, int32_t dv,
                       int32_t n, int tiled) {
  if (tiled) {
    texture_tiled_row(texture, dst, wrap_index(u, texture->width << 16), wrap_index(v, texture->height << 16),
                      du, dv, n, false, 0);
    return;
  }
  uint32_t w = (uint32_t)texture->width, h = (uint32_t)texture->height;
  for (int32_t i = 0; i < n; i++) {
    int32_t tx = u >> 16, ty = v >> 16;
    if ((uint32_t)tx < w && (uint32_t)ty < h)
      dst[i] = texture->pixels[(size_t)ty * w + tx];
    else
      dst[i] = (uint8_t)texture_sample(texture, tx, ty, 0);
    u = (int32_t)((uint32_t)u + (uint32_t)du);
    v = (int32_t)((uint32_t)v + (uint32_t)dv);
  }
}

// First index from x on (up to count) whose byte is zero (want_zero) or non-zero.
static inline int32_t scan_run(const uint8_t* p, int32_t x, int32_t count, bool want_zero) {
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  while (x + 16 <= count) {
    uint32_t zeros =
        (uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128((const __m128i*)(p + x)), zero));
    uint32_t hits = want_zero ? zeros : (~zeros & 0xFFFFu);
    if (hits) return x + __builtin_ctz(hits);
    x += 16;
  }
#endif
  while (x < count && (p[x] == 0) != want_zero) x++;
  return x;
}

// p brought into [0, extent), cheaply when it is at most one extent outside.
static inline int32_t wrap_near(int64_t p, int32_t extent) {
  if (p >= 0 && p < extent) return (int32_t)p;
  if (p >= extent && p < 2 * (int64_t)extent) return (int32_t)(p - extent);
  if (p < 0 && p >= -(int64_t)extent) return (int32_t)(p + extent);
  int64_t r = p % extent;
  return (int32_t)(r < 0 ? r + extent : r);
}

void draw_texture_under(const Camera* camera, const Texture* texture, int32_t parallax) {
  if (!drawable(camera, texture)) return;
  MapSetup m;
  map_setup(camera, texture, parallax, &m);
  int32_t du = m.c, dv = -m.s;
  int32_t dx = camera->clip_x - m.cx;
  int32_t dy = camera->clip_y - m.cy;
  int32_t count = camera->clip_width;
  int32_t W = texture->width << 16, H = texture->height << 16;
  int64_t u0 = (int64_t)m.ex + (int64_t)dx * m.c + (int64_t)dy * m.s;
  int64_t v0 = (int64_t)m.ey - (int64_t)dx * m.s + (int64_t)dy * m.c;
  // Tiled row starts are carried inside the tile, as in draw_texture_rotozoom.
  int32_t tu = m.tiled ? wrap_near(u0, W) : 0, tv = m.tiled ? wrap_near(v0, H) : 0;
  uint8_t* dst = back_buffer + camera->clip_y * SCREEN_WIDTH + camera->clip_x;
  for (int32_t row = 0; row < camera->clip_height; row++, dst += SCREEN_WIDTH) {
    int32_t u = (int32_t)(uint32_t)(u0 + (int64_t)row * m.s);
    int32_t v = (int32_t)(uint32_t)(v0 + (int64_t)row * m.c);
    // Runs of colour 0; the rest of the row is left alone.
    int32_t x = 0;
    while (x < count) {
      x = scan_run(dst, x, count, true);
      int32_t start = x;
      x = scan_run(dst, x, count, false);
      if (x <= start) continue;
      if (m.tiled)
        texture_tiled_row(texture, dst + start, wrap_near((int64_t)tu + (int64_t)start * du, W),
                          wrap_near((int64_t)tv + (int64_t)start * dv, H), du, dv, x - start, false, 0);
      else
        draw_texture_span(texture, dst + start, at(u, du, start), at(v, dv, start), du, dv, x - start, 0);
    }
    if (m.tiled) {
      tu = rewrap(tu + m.s, W);
      tv = rewrap(tv + m.c, H);
    }
    if (((camera->clip_y + row) & 15) == 15) engine_pump();
  }
}

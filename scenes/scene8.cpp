// Scene 8, the heliosphere (see scene8.h). Every particle's place follows from hash32 and the
// elapsed tick, so a frame depends on nothing but its time. The blank caption script times the
// body blend, the pointer, the snapshot and the split.
// Leans on the scene kit, the drawing primitives, the probe drawer, fonts and the palette.
#include "scenes/scene8.h"

#include <cstring>

#include "core/present.h"
#include "scenes/scene_protocol.h"
#include "engine/numeric.h"
#include "engine/procedural.h"
#include "gfx/draw.h"
#include "gfx/font.h"
#include "gfx/palette.h"
#include "gfx/text.h"

Scene8State scene8;

namespace {

constexpr uint32_t SEED = 319760;
constexpr uint32_t CAPTION_ORIGIN = 175;
constexpr int TIMELINE[] = {82, 112, 128, 71, 74, 79};
constexpr int TIMELINE_LINES = 6;

constexpr uint8_t WIND_INSIDE = 16;   // 16..19: solar wind before the shock
constexpr uint8_t WIND_BEYOND = 20;   // 20..23: solar wind past it
constexpr uint8_t SHOCK = 24;         // the termination shock's dots
constexpr uint8_t PAUSE = 25;         // the heliopause
constexpr uint8_t INTERSTELLAR = 26;  // 26 dim, 27 brighter
constexpr uint8_t SUN_EDGE = 30;      // 28..30 the sun, 28 innermost
constexpr uint8_t SUN_MIDDLE = 29;
constexpr uint8_t SUN_CORE = 28;
constexpr uint8_t PROBE_FILL = 31;
constexpr uint8_t PROBE_LINE = 32;
constexpr uint8_t POINTER = 33;

constexpr int SOLAR_PARTICLES = 150;
constexpr int INTERSTELLAR_PARTICLES = 110;
constexpr int BOUNDARY_STEPS = 64;
constexpr int BLEND_TICKS = 50;  // the probe gives way to the sun, and back, over 50 ticks
constexpr int SPLIT_TICKS = 60;  // the two bubbles part over 60 ticks
constexpr uint32_t SNAPSHOT_DELAY = 70;

constexpr uint32_t SALT_MAIN = 20506;
constexpr uint32_t SALT_SECOND = 2567;
constexpr uint32_t SALT_INTERSTELLAR = 346;
constexpr uint32_t SECOND_TIME_OFFSET = 333;

void build_palette(uint8_t* p) {
  std::memset(p, 0, PALETTE_BYTES);
  palette_gradient(p, 16, 4, 20, 34, 50, 48, 58, 63);
  palette_gradient(p, 20, 4, 40, 12, 4, 63, 40, 12);
  const uint8_t fixed[4][3] = {{63, 50, 30}, {26, 30, 52}, {10, 14, 28}, {22, 28, 44}};
  std::memcpy(p + 24 * 3, fixed, sizeof fixed);
  palette_gradient(p, 28, 3, 63, 63, 50, 54, 22, 2);
  const uint8_t body[3][3] = {{4, 6, 12}, {50, 56, 63}, {48, 50, 56}};
  std::memcpy(p + 31 * 3, body, sizeof body);
}

// The boundaries' shape factor: 0 toward the left, 256 toward the right.
int32_t right_ward(int32_t angle) { return (cos1024(angle) + 256) / 2; }

// 256 = the probe, 0 = the sun: the probe shrinks away on line 1 and comes back on line 3.
int32_t body_blend(const CaptionScript* script, int line, uint32_t ct) {
  if (line == 0) return 256;
  if (line == 1 || line == 2) {
    int32_t d = int32_t(ct - caption_line_start(script, 1));
    return d < BLEND_TICKS ? 256 - 256 * d / BLEND_TICKS : 0;
  }
  int32_t d = int32_t(ct - caption_line_start(script, 3));
  return d < BLEND_TICKS ? 256 * d / BLEND_TICKS : 256;
}

void place_bubbles(Scene8State* s, const CaptionScript* script, int line, uint32_t ct) {
  if (line < 5) {
    s->bubble_count = 1;
    s->xs[0] = 146, s->ys[0] = 88, s->scales[0] = 236;
    return;
  }
  int32_t d = int32_t(ct - caption_line_start(script, 5));
  int32_t g = (d / 3 < 70 ? d / 3 : 70) / 2;  // the slow drift apart, at most 35 pixels
  int32_t m = 70, n = 86, q = 90;
  if (d < SPLIT_TICKS) m = 70 * d / SPLIT_TICKS, n = 86 * d / SPLIT_TICKS, q = 90 * d / SPLIT_TICKS;
  s->bubble_count = 2;
  s->xs[0] = 146 - m - g, s->ys[0] = 88, s->scales[0] = 236 - n;
  s->xs[1] = 146 + q + g, s->ys[1] = 92, s->scales[1] = (236 - n) * 7 / 8;
}

}  // namespace

int32_t shock_radius(int32_t angle, int32_t scale) {
  int32_t c = right_ward(angle);
  return (52 + c * 26 / 256) * scale / 256;
}

int32_t pause_radius(int32_t angle, int32_t scale) {
  int32_t c = right_ward(angle);
  return (72 + (c * 80 / 256) * c / 256) * scale / 256;
}

void draw_heliosphere(int32_t cx, int32_t cy, int32_t scale, uint32_t time, int32_t body, uint32_t salt) {
  for (int i = 0; i < SOLAR_PARTICLES; i++) {
    uint32_t h = hash32(uint32_t(i), salt);
    int32_t a = int32_t(h & 1023);
    int32_t rs = shock_radius(a, scale);
    int32_t rp = pause_radius(a, scale);
    uint32_t cycle = uint32_t(5 * rp - 4 * rs + 1);  // inside at full speed, then a fifth of it
    uint32_t m = (h >> 10) % 50 + 50;                // speed factor
    uint32_t p = (time * m * uint32_t(scale) / 17920 + (h >> 16) % cycle) % cycle;
    uint8_t k = uint8_t((h >> 24) & 3);
    if (p < uint32_t(rs)) {
      int32_t streak = int32_t(m / 25 + 3);
      if (p >= 6) {
        int32_t c = cos1024(a), s = sin1024(a), r = int32_t(p);
        draw_line(cx + c * (r - streak) / 256, cy + s * (r - streak) / 256, cx + c * r / 256,
                  cy + s * r / 256, uint8_t(WIND_INSIDE + k));
      }
    } else {
      int32_t q = rs + int32_t(p - uint32_t(rs)) / 5;
      int32_t w = sin1024(int32_t(((h >> 6) + 5 * time) & ANGLE_MASK)) / 40;
      int32_t x = cx + cos1024(a + w) * q / 256, y = cy + sin1024(a + w) * q / 256;
      put_pixel(x, y, uint8_t(WIND_BEYOND + k));
      put_pixel(x + 1, y, uint8_t(WIND_BEYOND + k));
    }
  }
  for (int j = 0; j < BOUNDARY_STEPS; j++) {
    int32_t a = 16 * j, b = a + 16;
    int32_t rs = shock_radius(a, scale);
    int32_t x = cx + cos1024(a) * rs / 256, y = cy + sin1024(a) * rs / 256;
    put_pixel(x, y, SHOCK);
    put_pixel(x + 1, y, SHOCK);
    int32_t ra = pause_radius(a, scale), rb = pause_radius(b, scale);
    draw_line(cx + cos1024(a) * ra / 256, cy + sin1024(a) * ra / 256, cx + cos1024(b) * rb / 256,
              cy + sin1024(b) * rb / 256, PAUSE);
  }
  int32_t r = ((scale * 9 / 256) * (256 - body)) / 256;
  if (r > 0) {
    fill_circle(cx, cy, r + 2, SUN_EDGE);
    fill_circle(cx, cy, r, SUN_MIDDLE);
    fill_circle(cx, cy, r * 2 / 3, SUN_CORE);
  }
  if (body > 0) {
    int32_t k = ((scale * 40 / 256) * body) / 256;
    if (k > 2) {
      draw_probe(cx, cy + k / 2, k, PROBE_FILL, 1);
      draw_probe(cx, cy + k / 2, k, PROBE_LINE, 0);
    }
  }
}

void draw_interstellar_wind(uint32_t time, int count, const int32_t* xs, const int32_t* ys,
                            const int32_t* scales) {
  for (int i = 0; i < INTERSTELLAR_PARTICLES; i++) {
    uint32_t h = hash32(uint32_t(i), SALT_INTERSTELLAR);
    int32_t y = int32_t(h % 200);
    int32_t x = int32_t((time * ((h >> 20) % 30 + 40) / 70 + (h >> 8) % 360) % 360) - 20;
    for (int j = 0; j < count; j++) {
      int32_t dx = x - xs[j], dy = y - ys[j];
      int32_t d = isqrt(dx * dx + dy * dy);
      if (d < 1) d = 1;
      int32_t r = pause_radius(angle1024(dy, dx), scales[j]) + 6;
      if (d < r) {  // flow around the bubble: onto the circle of radius r along the same direction
        x = xs[j] + dx * r / d;
        y = ys[j] + dy * r / d;
      }
    }
    put_pixel(x, y, uint8_t(INTERSTELLAR + ((h >> 28) & 1)));
    put_pixel(x - 1, y, INTERSTELLAR);
  }
}

void draw_pointer_label(int32_t x, int32_t y, int32_t px, int32_t py, const char* text) {
  draw_line(px, py, x + 4, y + 4, POINTER);
  draw_text_shadowed(x, y, text, POINTER, PALETTE_UI_CAPTION_OUTLINE, text_style_small);
}

void scene8_begin() {
  scene_open(SEED);
  scene_timeline(&scene8.script, TIMELINE, TIMELINE_LINES);
  scene_loop_load(&scene8.wind, "audios\\vent.wav");
  build_palette(scene8.base_palette);
  scene8.snapshot_taken = 0;
  set_scene_palette(scene8.base_palette, 256, 0);
}

void scene8_frame(uint32_t elapsed, uint32_t phase, uint32_t permille) {
  scene_loop_frame(&scene8.wind, phase, 160, 2500, 2000);
  SceneCaptionTime ct = scene_caption_time(&scene8.script, elapsed, CAPTION_ORIGIN, 0);
  int32_t body = body_blend(&scene8.script, ct.line, ct.t);
  clear_screen(0);
  place_bubbles(&scene8, &scene8.script, ct.line, ct.t);
  draw_interstellar_wind(elapsed, scene8.bubble_count, scene8.xs, scene8.ys, scene8.scales);
  draw_heliosphere(scene8.xs[0], scene8.ys[0], scene8.scales[0], elapsed, body, SALT_MAIN);
  if (scene8.bubble_count == 2)
    draw_heliosphere(scene8.xs[1], scene8.ys[1], scene8.scales[1], elapsed + SECOND_TIME_OFFSET, 256,
                     SALT_SECOND);
  if (ct.line == 2) {  // the pointer ends at the top of the first bubble's shock
    int32_t r = shock_radius(768, scene8.scales[0]);
    draw_pointer_label(150, 4, scene8.xs[0] + cos1024(768) * r / 256, scene8.ys[0] + sin1024(768) * r / 256,
                       "CHOC TERMINAL");
  }
  scene_subtitle(&scene8.script, elapsed, CAPTION_ORIGIN);
  scene_show(scene8.base_palette, 256, phase, permille);
  if (ct.line == 2 && ct.t > caption_line_start(&scene8.script, 2) + SNAPSHOT_DELAY)
    scene_snapshot_once(&scene8.snapshot_taken, 7);
}

void scene8_end() { scene_loop_release(&scene8.wind); }

// Scene 8 in the sequence (40.23 s): duration, fade-in, fade-out and frame step in ticks; its
// steps; its title (the page's scene list); its stills (elapsed ticks of its pictures in docs/scenes.png: the
// probe, the sun, the pointer at the shock, the two bubbles).
extern const SceneDefinition scene8_definition = {
    .timing = {2816, 105, 140, 2},
    .steps = {scene8_begin, scene8_frame, scene8_end},
    .title = "L'héliosphère",
    .stills = {400, 800, 1100, 2500},
    .still_count = 4,
};

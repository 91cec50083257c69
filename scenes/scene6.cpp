// Scene 6, the oxygen atom. Everything follows the blank caption timeline that starts 2.5 s in:
// its second line brings the orbits, the third the snapshot, the fourth the dimming, the breath,
// the probe and the sparks, the fifth the burst. The plasma's colours turn one entry per drawn
// frame, so the background flows with the frames rather than with the clock.
// Leans on the scene kit, the palette, the drawing primitives, the fonts, the captions, the
// engine's numeric and procedural helpers and its pump.
#include "scenes/scene6.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/present.h"
#include "scenes/scene_protocol.h"
#include "engine/numeric.h"
#include "engine/procedural.h"
#include "engine/pump.h"
#include "gfx/draw.h"
#include "gfx/palette.h"
#include "gfx/text.h"
#include "math/show_math.h"

Scene6State scene6;

const int SCENE6_TIMELINE[5] = {59, 50, 56, 70, 109};

namespace {

constexpr int PROTON = 16;   // shades 17..19
constexpr int NEUTRON = 20;  // shades 21..23
constexpr uint8_t ORBIT = 24;
constexpr uint8_t ELECTRON = 25;
constexpr uint8_t BOX = 26;
constexpr uint8_t SPARK_A = 27;
constexpr uint8_t SPARK_B = 28;
constexpr uint8_t PROBE_FILL = 29;
constexpr uint8_t PROBE_OUTLINE = 30;
constexpr uint8_t FLASH = 31;
// The counts are written in the brightest proton and neutron shades, held in entries of their
// own: the nucleus dims from the fourth line on, and the labels must stay readable on the
// plasma until the burst takes them away.
constexpr uint8_t PROTON_LABEL = 48;
constexpr uint8_t NEUTRON_LABEL = 49;
constexpr int GLYPH_FIRST = 32;  // the glyph sheet's shades
constexpr int GLYPH_COUNT = 16;
constexpr int PLASMA_FIRST = 64;
constexpr int PLASMA_LAST = 191;
constexpr uint8_t BLACK_FILL = 241;  // the interface black

constexpr int SPARKS = 26;

void build_plasma() {
  scene6.plasma = static_cast<uint8_t*>(std::malloc(SCREEN_BYTES));
  if (!scene6.plasma) return;
  for (int y = 0; y < SCREEN_HEIGHT; y++) {
    for (int x = 0; x < SCREEN_WIDTH; x++) scene6.plasma[y * SCREEN_WIDTH + x] = scene6_plasma_value(x, y);
    if (y % 16 == 0) engine_pump();  // the sound must not starve during the computation
  }
}

void build_palette() {
  uint8_t* p = scene6.palette;
  std::memset(p, 0, PALETTE_BYTES);
  scene6_plasma_colours(p);
  palette_gradient(p, 16, 4, 34, 4, 4, 63, 30, 24);
  palette_gradient(p, 20, 4, 22, 22, 26, 56, 56, 60);
  palette_colour(p, ORBIT, 30, 44, 63);
  palette_colour(p, ELECTRON, 50, 63, 63);
  palette_colour(p, BOX, 60, 56, 46);
  palette_colour(p, SPARK_A, 34, 50, 63);
  palette_colour(p, SPARK_B, 52, 60, 63);
  palette_colour(p, PROBE_FILL, 2, 2, 4);
  palette_colour(p, PROBE_OUTLINE, 63, 44, 20);
  palette_colour(p, FLASH, 63, 63, 63);
  palette_gradient(p, GLYPH_FIRST, GLYPH_COUNT, 20, 30, 50, 63, 63, 63);
  std::memcpy(p + PROTON_LABEL * 3, p + (PROTON + 3) * 3, 3);
  std::memcpy(p + NEUTRON_LABEL * 3, p + (NEUTRON + 3) * 3, 3);
}

// Burst radius added to everything from the fifth line on.
int32_t burst(uint32_t ct, int line) {
  if (line < 4) return 0;
  int32_t d = int32_t(ct) - int32_t(caption_line_start(&scene6.script, 4));
  int32_t e = d * d / 90;
  return e < 400 ? e : 400;
}

void draw_nucleons(uint32_t ct, int32_t e) {
  for (int i = 0; i < SCENE6_NUCLEONS; i++) {
    int32_t arrival = int32_t(nucleon_arrival(i));
    int32_t t = int32_t(ct);
    if (t + 50 < arrival) continue;
    uint32_t h = hash32(uint32_t(i), 161);
    int32_t x = scene6.home_x[i], y = scene6.home_y[i];
    if (t < arrival) {
      int32_t angle = int32_t(h & 1023), d = 4 * (arrival - t);
      x += cos1024(angle) * d / 256;
      y += sin1024(angle) * d / 256;
    } else {
      x += sin1024(int32_t(h + 37 * ct)) / 200;
      y += cos1024(int32_t(h + 29 * ct)) / 200;
    }
    if (e > 0) {
      int32_t a = int32_t((h >> 10) & 1023);
      x += cos1024(a) * e / 256;
      y += sin1024(a) * e / 256;
    }
    int b = i % 2 == 0 ? PROTON : NEUTRON;
    fill_circle(x, y, 5, uint8_t(b + 1));
    fill_circle(x - 1, y - 1, 3, uint8_t(b + 2));
    put_pixel(x - 2, y - 2, uint8_t(b + 3));
  }
  if (!scene6.complete && nucleon_arrival(SCENE6_NUCLEONS - 1) <= ct) {
    scene6.complete_tick = ct;
    scene6.complete = 1;
    scene_play(scene6.chime);
  }
}

void draw_labels() {
  fill_rect(244, 10, 306, 66, BLACK_FILL);
  draw_rect(244, 10, 306, 66, BOX);
  draw_text(248, 14, "8", BOX, text_style_small);
  if (scene6.font_loaded) draw_bitmap_text_native(&scene6.font, "O", 260, 18);
  draw_text(248, 54, "Oxyg\x8Ane", BOX, text_style_small);  // the code page's è
  draw_text_shadowed(10, 12, "8 PROTONS", PROTON_LABEL, BLACK_FILL, text_style_small);
  draw_text_shadowed(10, 22, "8 NEUTRONS", NEUTRON_LABEL, BLACK_FILL, text_style_small);
}

void draw_orbits(uint32_t ct, int32_t e) {
  for (int j = 0; j < 2; j++) {
    int32_t r = (j == 0 ? 28 : 52) + e;
    int32_t f = (sin1024(int32_t(200 * j + 2 * ct)) + 256) / 6 + 90;
    int32_t t = (j == 0 ? 5 : 3) * int32_t(ct) + 300 * j;
    int32_t x0, y0;
    orbit_point(r, f, t, 0, &x0, &y0);
    for (int k = 1; k <= 32; k++) {
      int32_t x1, y1;
      orbit_point(r, f, t, 32 * k, &x1, &y1);
      if (k % 2 == 1) draw_line(x0, y0, x1, y1, ORBIT);
      x0 = x1, y0 = y1;
    }
    int n = j == 0 ? 2 : 6;
    int32_t speed = j == 0 ? 14 : 9;
    for (int m = 0; m < n; m++) {
      int32_t x, y;
      orbit_point(r, f, t, speed * int32_t(ct) + 1024 * m / n, &x, &y);
      fill_circle(x, y, 2, ELECTRON);
    }
  }
}

void draw_probe_and_sparks(uint32_t ct, int32_t e) {
  int32_t d3 = int32_t(ct) - int32_t(caption_line_start(&scene6.script, 3));
  if (scene_cue(&scene6.breath_played)) scene_play(scene6.breath);
  int32_t y = 314 - (2 * d3 < 100 ? 2 * d3 : 100);
  draw_probe(160, y, 110, PROBE_FILL, 1);
  draw_probe(160, y, 110, PROBE_OUTLINE, 0);
  for (int i = 0; i < SPARKS; i++) {
    uint32_t h = hash32(uint32_t(i), 2);
    int32_t x0 = int32_t(h % 320), y0 = int32_t((h >> 9) % 60);
    int32_t p = int32_t((h % 160 + uint32_t(d3)) % 160);
    int32_t sx = x0 + (160 - x0) * p / 160;
    int32_t sy = y0 + (118 - y0) * p / 160;
    if (e > 0) {
      sx += (sx - 160) * e / 60;
      sy += (sy - 100) * e / 60;
    }
    int32_t a = 6 * d3 + int32_t((h >> 20) & 1023);
    int32_t dx = cos1024(a) * 3 / 256, dy = sin1024(a) * 3 / 256;
    fill_circle(sx + dx, sy + dy, 2, SPARK_A);
    fill_circle(sx - dx, sy - dy, 2, SPARK_B);
  }
}

}  // namespace

uint32_t nucleon_arrival(int i) {
  uint32_t l1 = caption_line_start(&scene6.script, 1);
  return uint32_t(i) * (l1 + 40) / 16 + 20;
}

void orbit_point(int32_t radius, int32_t flatness, int32_t turn, int32_t angle, int32_t* out_x,
                 int32_t* out_y) {
  int32_t x = cos1024(angle) * radius / 256;
  int32_t y = (sin1024(angle) * radius / 256) * flatness / 256;
  *out_x = (x * cos1024(turn) - y * sin1024(turn)) / 256 + SCENE6_CENTRE_X;
  *out_y = (x * sin1024(turn) + y * cos1024(turn)) / 256 + SCENE6_CENTRE_Y;
}

uint8_t scene6_plasma_value(int x, int y) {
  double dx = x - 160.0, dy = y - 90.0;
  double v = 4 + math_sin(std::sqrt(dy * dy + dx * dx) / 13) + math_sin(x / 23.0) + math_sin(y / 17.0) +
             math_sin((x + y) / 31.0);
  return uint8_t(PLASMA_FIRST + (int(16 * v) & 127));
}

void scene6_plasma_colours(uint8_t* palette) {
  uint8_t ramp[PALETTE_BYTES];
  make_red_white_ramp(ramp);
  for (int i = 0; i <= PLASMA_LAST - PLASMA_FIRST; i++) {
    int k = i < 64 ? i : 127 - i;
    int scale = k * 26 / 63 + 6;
    const uint8_t* c = ramp + (3 * k + 1) * 3;
    palette_colour(palette, PLASMA_FIRST + i, c[0] * scale / 63, c[1] * scale / 63, c[2] * scale / 63);
  }
}

void scene6_nucleon_homes(int32_t x[SCENE6_NUCLEONS], int32_t y[SCENE6_NUCLEONS]) {
  x[0] = SCENE6_CENTRE_X;
  y[0] = SCENE6_CENTRE_Y;
  for (int i = 1; i < SCENE6_NUCLEONS; i++) {
    bool inner = i <= 5;
    int m = inner ? i - 1 : i - 6;
    int32_t angle = inner ? 60 + 1024 * m / 5 : 120 + 1024 * m / 10;
    int32_t radius = inner ? 8 : 16;
    x[i] = SCENE6_CENTRE_X + cos1024(angle) * radius / 256;
    y[i] = SCENE6_CENTRE_Y + sin1024(angle) * radius / 256;
  }
}

void scene6_begin() {
  scene_open(2070);
  scene_timeline(&scene6.script, SCENE6_TIMELINE, 5);
  scene_loop_load(&scene6.rumble, "audios\\gronde.wav");
  scene6.chime = sound_load("audios\\cristal.wav");
  scene6.breath = sound_load("audios\\souffle.wav");
  scene6.font = BitmapFont{"font2\\font.raw", 320, 192, 32, 32, 10, 32, 91, 127, nullptr};
  scene6.font_loaded = bitmapfont_load(&scene6.font) == 1;
  if (scene6.font_loaded) bitmapfont_recolor(&scene6.font, GLYPH_FIRST, GLYPH_COUNT);
  build_plasma();
  build_palette();
  copy_palette(scene6.reference, scene6.palette);
  scene6_nucleon_homes(scene6.home_x, scene6.home_y);
  scene6.snapshot_taken = scene6.breath_played = scene6.complete = 0;
  scene6.complete_tick = 0;
  set_scene_palette(scene6.palette, 256, 0);
}

void scene6_frame(uint32_t elapsed, uint32_t phase, uint32_t permille) {
  scene_loop_frame(&scene6.rumble, phase, 150, 2500, 2000);
  SceneCaptionTime now = scene_caption_time(&scene6.script, elapsed, SCENE6_CAPTION_ORIGIN, -1);
  const uint32_t ct = now.t;

  // The reference turns in memory only; the frame's own palette is the one shown.
  palette_turn_up(scene6.reference, PLASMA_FIRST, PLASMA_LAST);
  std::memcpy(scene6.palette + PLASMA_FIRST * 3, scene6.reference + PLASMA_FIRST * 3,
              (PLASMA_LAST - PLASMA_FIRST + 1) * 3);
  if (scene6.plasma)
    std::memcpy(back_buffer, scene6.plasma, SCREEN_BYTES);
  else
    clear_screen(0);

  const int32_t e = burst(ct, now.line);
  int32_t s = 256;
  if (now.line >= 3) {
    int32_t d3 = int32_t(ct) - int32_t(caption_line_start(&scene6.script, 3));
    s = d3 < 140 ? 256 - d3 * 150 / 140 : 106;
  }

  if (elapsed >= SCENE6_CAPTION_ORIGIN) draw_nucleons(ct, e);
  if (scene6.complete) {
    if (ct - scene6.complete_tick < 20 && e == 0)
      draw_circle(SCENE6_CENTRE_X, SCENE6_CENTRE_Y, int(4 * (ct - scene6.complete_tick) + 20), FLASH);
    if (e == 0) draw_labels();
    if (now.line >= 1) draw_orbits(ct, e);
  }
  if (now.line >= 3) draw_probe_and_sparks(ct, e);
  scene_subtitle(&scene6.script, elapsed, SCENE6_CAPTION_ORIGIN);

  for (int i = PROTON * 3; i < (NEUTRON + 4) * 3; i++)
    scene6.palette[i] = uint8_t(scene6.reference[i] * s / 256);
  scene_show(scene6.palette, 256, phase, permille);
  if (now.line == 2) scene_snapshot_once(&scene6.snapshot_taken, 5);
}

void scene6_end() {
  scene_loop_release(&scene6.rumble);
  scene_release(&scene6.chime);
  scene_release(&scene6.breath);
  if (scene6.font_loaded) bitmapfont_free(&scene6.font);
  scene6.font_loaded = 0;
  std::free(scene6.plasma);
  scene6.plasma = nullptr;
}

// Scene 6 in the sequence (27.14 s): duration, fade-in, fade-out and frame step in ticks; its
// steps; its title (the page's scene list); its stills (elapsed ticks of its pictures in docs/scenes.png).
extern const SceneDefinition scene6_definition = {
    .timing = {1900, 105, 140, 2},
    .steps = {scene6_begin, scene6_frame, scene6_end},
    .title = "L'atome d'oxygène",
    .stills = {250, 478, 1000, 1300},
    .still_count = 4,
};

// Scene 7, rain then cracked ground. The caption starts 2.5 s in; its fourth line is the cut
// from the rain to the ground (a dip of ten ticks to black on either side), its fifth brings the
// rising probe, and the camera's keys fall on the line starts. The ground is one repeating
// 640 x 400 texture rendered in the begin step; everything else is drawn from the tick alone.
// Leans on the scene kit, the palette, the drawing primitives, the images, the captions and the
// engine's camera, keyframes, textures and procedural helpers.
#include "scenes/scene7.h"

#include <cstring>

#include "core/present.h"
#include "scenes/scene_protocol.h"
#include "scenes/sprite_sheet.h"
#include "engine/numeric.h"
#include "engine/procedural.h"
#include "gfx/draw.h"
#include "gfx/palette.h"

Scene7State scene7;

const char SCENE7_SENTENCE[] =
    "Là d'où je viens, la pluie tombe des nuages et ruisselle sur mon métal glacé.";
const int SCENE7_LINE_BYTES[SCENE7_LINES] = {64, 57, 81, 68, 71, 45};

namespace {

constexpr uint8_t HORIZON = 16;  // also the standing probe's outline
constexpr uint8_t PROBE_FILL = 17;
constexpr uint8_t RAIN = 18;  // 18..21
constexpr uint8_t SKY = 22;
constexpr uint8_t GLOW = 23;  // the rising probe
constexpr uint8_t GROUND = 64;
constexpr uint8_t CRACK = 80;
constexpr uint8_t CRACK_EDGE = 81;

constexpr int HORIZON_Y = 189;
constexpr int DROPS = 70;
constexpr int SPLASH_Y = 182;
constexpr int CRACKS = 34;

void build_palette() {
  uint8_t* p = scene7.palette;
  palette_colour(p, HORIZON, 40, 46, 56);
  palette_colour(p, PROBE_FILL, 26, 16, 7);
  palette_gradient(p, RAIN, 4, 6, 8, 12, 18, 22, 28);
  palette_colour(p, SKY, 3, 5, 9);
  palette_colour(p, GLOW, 63, 56, 40);
  palette_gradient(p, GROUND, 16, 22, 12, 4, 52, 36, 18);
  palette_colour(p, CRACK, 5, 3, 1);
  palette_colour(p, CRACK_EDGE, 12, 7, 2);
}

uint32_t line_start(int i) { return caption_line_start(&scene7.script, i); }

void fill_keys() {
  const uint32_t o = SCENE7_CAPTION_ORIGIN;
  CameraKey* k = scene7.keys;
  k[0] = {o + line_start(3), 160, 200, 512, 0, EASE_LINEAR};
  k[1] = {o + line_start(4), 330, 230, 380, -20, EASE_SPLINE};
  k[2] = {o + line_start(5), 520, 250, 300, -40, EASE_SPLINE};
  k[3] = {385 + line_start(6), 640, 260, 290, -48, EASE_HOLD};
}

void draw_drops(uint32_t elapsed) {
  for (int i = 0; i < DROPS; i++) {
    uint32_t h = hash32(uint32_t(i), 3360);
    uint32_t period = h % 30 + 60;
    uint32_t offset = (h >> 8) % period;
    uint32_t f = (elapsed + offset) % (period + 12);
    int x = int((h >> 16) % 316) - 4;
    if (f < period) {
      int y = int(190 * f / period) - 8;
      int n = int(4 * f / period);
      scene_draw_cell(&scene7.sheet, SHEET_DROP_1 + n, x, y);
      continue;
    }
    int n = int(f - period) / 3;
    scene_draw_cell(&scene7.sheet, SHEET_SPLASH_1 + n, x, SPLASH_Y);
    if (n == 0 && scene7.drop >= 0 && elapsed - scene7.last_drop > 9 && (h & 3) == 0) {
      sound_play(scene7.drop);
      scene7.last_drop = elapsed;
    }
  }
}

// The rain half; returns the scene level (the dip before the cut).
int draw_rain(uint32_t elapsed, uint32_t ct) {
  clear_screen(SKY);
  draw_line(0, HORIZON_Y, 319, HORIZON_Y, HORIZON);
  draw_streak_stars(elapsed, 40, 10, 180, 400, 120, RAIN, 4, RAIN, 4, 2578);
  draw_probe(160, 188, 150, PROBE_FILL, 1);
  draw_probe(160, 188, 150, HORIZON, 0);
  if (scene7.sheet_loaded) draw_drops(elapsed);
  uint32_t l3 = line_start(3);
  if (elapsed >= SCENE7_CAPTION_ORIGIN && l3 - ct < 10) return int(25 * (l3 - ct));
  return 256;
}

// The ground half; returns the scene level (the dip after the cut).
int draw_ground(uint32_t elapsed, uint32_t ct, int line) {
  track_sample(&scene7.camera, scene7.keys, SCENE7_CAMERA_KEYS, elapsed);
  if (scene7.ground_created)
    draw_texture_rotozoom(&scene7.camera, &scene7.ground, 256, -1);
  else
    clear_screen(GROUND);
  scene7_shimmer(elapsed);
  if (scene7.crack >= 0 && elapsed - scene7.last_crack > 85 && (hash32(elapsed / 2, 196) & 15) == 0) {
    sound_play(scene7.crack);
    scene7.last_crack = elapsed;
  }
  if (line >= 5) {
    int32_t d = int32_t(ct - line_start(5));
    int32_t y = 286 - (2 * d < 100 ? 2 * d : 100);
    draw_probe(160, y, 150, GLOW, 0);
    draw_probe(161, y, 150, GLOW, 0);
  }
  uint32_t since_cut = ct - line_start(3);
  return since_cut < 10 ? int(25 * since_cut) : 256;
}

}  // namespace

void scene7_caption_text(char* out) {
  int n = 0;
  for (int i = 0; i < SCENE7_LINES; i++) {
    if (i > 0) out[n++] = '|';
    if (i == SCENE7_SENTENCE_LINE) {
      std::memcpy(out + n, SCENE7_SENTENCE, sizeof SCENE7_SENTENCE - 1);
      n += int(sizeof SCENE7_SENTENCE - 1);
    } else {
      std::memset(out + n, ' ', size_t(SCENE7_LINE_BYTES[i]));
      n += SCENE7_LINE_BYTES[i];
    }
  }
  out[n] = 0;
}

void draw_crack(int32_t ox, int32_t oy, int32_t x, int32_t y, int32_t angle, int32_t steps, int32_t depth,
                uint32_t salt) {
  int32_t half = steps / 2;
  for (int32_t i = 0; i < steps; i++) {
    uint32_t h = hash32(uint32_t(i), salt);
    angle += int32_t(h % 61) - 30;
    int32_t nx = x + cos1024(angle) * 7 / 256, ny = y + sin1024(angle) * 7 / 256;
    draw_line(ox + x, oy + y, ox + nx, oy + ny, CRACK);
    draw_line(ox + x + 1, oy + y, ox + nx + 1, oy + ny, CRACK_EDGE);
    if (depth > 0 && (h >> 12) % 7 == 0)
      draw_crack(ox, oy, nx, ny, angle + 256 - 512 * int32_t((h >> 16) & 1), half, depth - 1, h);
    x = nx, y = ny;
  }
}

void draw_cracked_ground(int32_t x, int32_t y) {
  for (int sy = 0; sy < SCREEN_HEIGHT; sy++) {
    int32_t v = sy - y;
    if (v < 0 || v >= SCENE7_GROUND_HEIGHT) continue;
    uint8_t* row = back_buffer + sy * SCREEN_WIDTH;
    for (int sx = 0; sx < SCREEN_WIDTH; sx++) {
      int32_t u = sx - x;
      if (u < 0 || u >= SCENE7_GROUND_WIDTH) continue;
      uint32_t grain = hash32(uint32_t((v / 2) * SCENE7_GROUND_WIDTH + u / 2), 1760) & 7;
      row[sx] = uint8_t(68 + ((u / 37 + v / 23) & 3) + grain);
    }
  }
  for (int j = 0; j < CRACKS; j++) {
    uint32_t d = hash32(uint32_t(j), 805575);
    for (int k = 0; k < 4; k++)
      draw_crack(x - SCENE7_GROUND_WIDTH * (k & 1), y - SCENE7_GROUND_HEIGHT * (k >> 1), int32_t(d % 640),
                 int32_t((d >> 10) % 400), int32_t((d >> 20) & 1023), int32_t((d / 32) % 18 + 14), 2, d);
  }
}

void scene7_shimmer(uint32_t elapsed) {
  for (int r = 0; r < SCREEN_HEIGHT; r++) {
    int w = sin1024(int32_t(11 * elapsed + 23 * uint32_t(r))) / 128;
    uint8_t* row = back_buffer + r * SCREEN_WIDTH;
    if (w > 0) {
      uint8_t last = row[SCREEN_WIDTH - 1];
      std::memmove(row, row + w, size_t(SCREEN_WIDTH - w));
      std::memset(row + SCREEN_WIDTH - w, last, size_t(w));
    } else if (w < 0) {
      uint8_t first = row[0];
      std::memmove(row - w, row, size_t(SCREEN_WIDTH + w));
      std::memset(row, first, size_t(-w));
    }
  }
}

void scene7_begin() {
  scene_open(53551);
  char text[SCENE7_CAPTION_BYTES];
  scene7_caption_text(text);
  caption_prepare(&scene7.script, text);
  scene_loop_load(&scene7.wind, "audios\\vent.wav");
  scene7.drop = sound_load("audios\\goutte.wav");
  scene7.crack = sound_load("audios\\craque.wav");
  std::memset(scene7.palette, 0, PALETTE_BYTES);
  scene7.sheet_loaded = scene_load_sprite_sheet(&scene7.sheet, scene7.palette);
  build_palette();
  scene7.ground_created =
      scene_texture(&scene7.ground, SCENE7_GROUND_WIDTH, SCENE7_GROUND_HEIGHT, draw_cracked_ground, 2, 0);
  clear_screen(0);
  camera_init(&scene7.camera);
  fill_keys();
  scene7.snapshot_taken = 0;
  scene7.last_crack = scene7.last_drop = 0;
  set_scene_palette(scene7.palette, 256, 0);
}

void scene7_frame(uint32_t elapsed, uint32_t phase, uint32_t permille) {
  scene_loop_frame(&scene7.wind, phase, 90, 2500, 2000);
  SceneCaptionTime now = scene_caption_time(&scene7.script, elapsed, SCENE7_CAPTION_ORIGIN, 0);
  const uint32_t ct = now.t;
  int level;
  if (elapsed < SCENE7_CAPTION_ORIGIN || ct < line_start(3))
    level = draw_rain(elapsed, ct);
  else
    level = draw_ground(elapsed, ct, now.line);
  // The subtitle's rows end above the horizon line rather than on it.
  if (elapsed >= SCENE7_CAPTION_ORIGIN)
    caption_draw(&scene7.script, ct, 0, 0, caption_subtitle_y(&scene7.script, now.line, HORIZON_Y), 0, 0);
  scene_show(scene7.palette, level, phase, permille);
  if (now.line == 2 && ct > line_start(2) + 100) scene_snapshot_once(&scene7.snapshot_taken, 6);
}

void scene7_end() {
  scene_loop_release(&scene7.wind);
  scene_release(&scene7.drop);
  scene_release(&scene7.crack);
  if (scene7.ground_created) texture_free(&scene7.ground);
  scene7.ground_created = 0;
  if (scene7.sheet_loaded) image_free(&scene7.sheet);
  scene7.sheet_loaded = 0;
}

// Scene 7 in the sequence (29.80 s): duration, fade-in, fade-out and frame step in ticks; its
// steps; its title (the page's scene list); its stills (elapsed ticks of its pictures in docs/scenes.png).
extern const SceneDefinition scene7_definition = {
    .timing = {2086, 105, 140, 2},
    .steps = {scene7_begin, scene7_frame, scene7_end},
    .title = "Pluie et sol craquelé",
    .stills = {300, 900, 1300, 1760},
    .still_count = 4,
};

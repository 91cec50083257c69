// Scene 3, the solar-system map with its comets. Two textures are drawn once in the begin step
// (the star field and the map) and redrawn each frame through one keyframed camera; the "MOI"
// dot, the comets, the shooting stars and the dashed distance line are drawn on top at their
// projected screen positions. A blank caption script is the scene's timeline: its line starts
// time the camera keys, the comets, the streaks, the snapshot and the follow.
// Leans on the scene kit, the engine's camera, keyframes, textures and helpers, the drawing
// primitives, the fonts and the sample interface.
#include "scenes/scene3.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "scenes/scene_services.h"
#include "scenes/scene_protocol.h"
#include "scenes/sprite_sheet.h"
#include "engine/numeric.h"
#include "engine/procedural.h"
#include "gfx/draw.h"
#include "gfx/font.h"
#include "gfx/palette.h"
#include "gfx/text.h"
#include "math/show_math.h"

Scene3State scene3;
const int SCENE3_LINE_LENGTHS[5] = {65, 73, 84, 81, 138};

namespace {

constexpr double TWO_PI = 6.283185307179586;
constexpr int KEPLER_STEPS = 6;

constexpr uint8_t STAR_COLOUR = 16;  // 16..23
constexpr uint8_t RING_COLOUR = 24;
constexpr uint8_t BELT_COLOUR = 25;
constexpr uint8_t SUN_COLOUR = 26;  // 26..29, innermost first
constexpr uint8_t PLANET_COLOUR = 30;
constexpr uint8_t MOI_COLOUR = 31;
constexpr uint8_t SCALE_COLOUR = 32;
constexpr uint8_t TAIL_COLOUR = 40;  // 40..47
constexpr uint8_t MARKER_COLOUR = 45;
constexpr uint8_t STREAK_COLOUR = 51;  // 51 down to 48 as a streak dims

constexpr int32_t MAP_WIDTH = 1280;
constexpr int32_t MAP_HEIGHT = 800;
constexpr int32_t STAR_PARALLAX = 40;
constexpr int32_t MARKER_ZOOM = 200;  // the comet marker rings show below this zoom

struct MapOrbit {
  int radius;
  int planet_radius;  // 0: the viewer's ring, no disc
  int angle;
};

const MapOrbit map_orbits[8] = {
    {40, 2, 300},  {62, 3, 700},  {90, 0, 0},    {122, 2, 150},
    {232, 7, 520}, {300, 6, 860}, {380, 4, 380}, {470, 4, 60},
};

void moi_position(int32_t* x, int32_t* y) {
  *x = SCENE3_SUN_X + int32_t(90.0 * math_cos(0.6));
  *y = SCENE3_SUN_Y + int32_t(90.0 * math_sin(0.6));
}

void build_palette(uint8_t* p) {
  palette_gradient(p, 16, 8, 5, 6, 10, 38, 40, 48);
  palette_colour(p, RING_COLOUR, 7, 10, 20);
  palette_colour(p, BELT_COLOUR, 18, 15, 12);
  palette_gradient(p, 26, 4, 63, 62, 50, 50, 22, 2);
  palette_colour(p, PLANET_COLOUR, 30, 26, 22);
  palette_colour(p, MOI_COLOUR, 16, 40, 63);
  palette_colour(p, SCALE_COLOUR, 30, 36, 46);
  palette_gradient(p, 40, 8, 8, 14, 26, 52, 62, 63);
  palette_gradient(p, 48, 4, 20, 14, 8, 63, 50, 30);
}

// Seconds of scene time for a caption tick, the caption's 3000 ms delay added.
double caption_seconds(uint32_t line_tick, uint32_t divisor) {
  return ((line_tick * 1000 / 70) / divisor + 3000) / 1000.0;
}

void build_comets(const CaptionScript* script) {
  const double x = caption_seconds(caption_line_start(script, 1), 2);
  for (int i = 0; i < SCENE3_COMETS; i++) {
    Orbit& o = scene3.comets[i];
    o.e = 0.8 + 0.03 * i;
    o.a = (92 + 10 * i) / (1 - o.e);  // perihelion distance 92 + 10 i pixels
    o.omega = 0.65 + 1.3 * i;
    o.period = 140 + 25 * i;
    o.t0 = x + 5 * i;
  }
  // The fifth comet rounds the Sun just before the follow begins.
  scene3.comets[4].t0 = caption_seconds(caption_line_start(script, 4), 1) - 1.5;
  scene3.comets[4].omega = 3.2;
}

void build_keys(const CaptionScript* script) {
  auto line = [script](int k) { return caption_line_start(script, k); };
  const int32_t mx = scene3.moi_x, my = scene3.moi_y;
  const CameraKey keys[SCENE3_KEYS] = {
      {0, mx, my, 420, 0, EASE_SPLINE},
      {210 + line(1), mx - 8, my, 360, 0, EASE_SPLINE},
      {210 + line(2), 670, 420, 150, -30, EASE_SPLINE},
      {180 + line(3), SCENE3_SUN_X, SCENE3_SUN_Y, 54, -60, EASE_SPLINE},
      {190 + line(4), mx, my, 220, -40, EASE_SPLINE},
      {250 + line(4), mx, my, 200, -40, EASE_HOLD},
  };
  std::memcpy(scene3.keys, keys, sizeof keys);
}

// Seven short streaks sliding down and right for 24 ticks, then the next seven.
void draw_shooting_stars(uint32_t elapsed) {
  const uint32_t k = elapsed / 24, l = elapsed % 24;
  for (uint32_t i = 8 * k; i < 8 * k + 7; i++) {
    uint32_t h = hash32(i, 15998);
    int x = int(h % 320 + 5 * l);
    int y = int((h >> 9) % 120 + 3 * l);
    int n = int(l) + 4;
    draw_line(x, y, x - n, y - 3 * n / 5, uint8_t(STREAK_COLOUR - l / 7));
  }
}

// Eight lines fanning out from the head, pointing away from the Sun on screen.
void draw_tail(int32_t sx, int32_t sy, int32_t dx, int32_t dy, int32_t len) {
  const int32_t d = std::max(1, isqrt(dx * dx + dy * dy));
  for (int32_t k = 0; k < 8; k++) {
    int32_t along = ((8 - k) * len) / 8;
    int32_t side = ((k - 4) * len) / 40;
    int32_t ex = sx + dx * along / d - dy * side / d;
    int32_t ey = sy + dy * along / d + dx * side / d;
    draw_line(sx, sy, ex, ey, uint8_t(TAIL_COLOUR + k));
    if (k >= 5) draw_line(sx, sy + 1, ex, ey + 1, uint8_t(TAIL_COLOUR - 1 + k));
  }
}

// The dashed line from the fifth comet to the viewer, and their distance beside the comet.
void draw_distance(int32_t sx, int32_t sy, double ox, double oy) {
  int32_t mx, my;
  camera_project(&scene3.camera, 256, scene3.moi_x, scene3.moi_y, &mx, &my);
  for (int32_t j = 0; j < 64; j += 2) {
    draw_line(sx + (mx - sx) * j / 64, sy + (my - sy) * j / 64, sx + (mx - sx) * (j + 1) / 64,
              sy + (my - sy) * (j + 1) / 64, SCALE_COLOUR);
  }
  char label[24];
  moi_distance_label(ox, oy, label);
  draw_text_shadowed(sx + 8, sy + 4, label, SCALE_COLOUR, PALETTE_UI_CAPTION_OUTLINE, text_style_small);
}

void draw_comets(uint32_t elapsed, double t, int line, int32_t sun_x, int32_t sun_y) {
  const int32_t zoom = camera_zoom(&scene3.camera);
  for (int i = 0; i < SCENE3_COMETS; i++) {
    const uint32_t f = elapsed / 6 + uint32_t(i);
    double ox, oy;
    orbit_position(scene3.comets[i], t, &ox, &oy);
    int32_t sx, sy;
    camera_project(&scene3.camera, 256, int32_t(ox), int32_t(oy), &sx, &sy);
    const double r = math_hypot(ox - SCENE3_SUN_X, oy - SCENE3_SUN_Y);
    draw_tail(sx, sy, sx - sun_x, sy - sun_y, comet_tail_length(zoom, r));
    if (scene3.sheet_loaded) scene_draw_cell(&scene3.sheet, SHEET_COMET_1 + int(f & 3), sx - 4, sy - 4);
    if (zoom < MARKER_ZOOM) draw_circle(sx, sy, 3, MARKER_COLOUR);
    if (i == 4 && line >= 3) draw_distance(sx, sy, ox, oy);
  }
}

}  // namespace

void orbit_position(const Orbit& orbit, double t, double* x, double* y) {
  const double m = std::fmod((t - orbit.t0) * TWO_PI / orbit.period, TWO_PI);
  double ea = m;  // the eccentric anomaly
  for (int i = 0; i < KEPLER_STEPS; i++)
    ea -= (ea - orbit.e * math_sin(ea) - m) / (1 - orbit.e * math_cos(ea));
  const double px = orbit.a * (math_cos(ea) - orbit.e);
  const double py = orbit.a * std::sqrt(1 - orbit.e * orbit.e) * math_sin(ea);
  const double c = math_cos(orbit.omega), s = math_sin(orbit.omega);
  *x = SCENE3_SUN_X + px * c - py * s;
  *y = SCENE3_SUN_Y + px * s + py * c;
}

int32_t comet_tail_length(int32_t zoom, double r) {
  if (r < 1.0) r = 1.0;
  const int32_t len = int32_t(zoom * (9000.0 / r) * 0.00390625);
  return len < 6 ? 6 : len > 80 ? 80 : len;
}

void moi_distance_label(double x, double y, char out[24]) {
  int32_t mx, my;
  moi_position(&mx, &my);
  const int d = int(math_hypot(x - mx, y - my) * 10.0 / SCENE3_PIXELS_PER_UA);
  std::snprintf(out, 24, "%d,%d UA", d / 10, d % 10);
}

void draw_map_stars(int32_t x, int32_t y) {
  draw_hash_stars(0, 0, x, y, 320, 200, 110, STAR_COLOUR, 8, 23618);
}

void draw_solar_map(int32_t x, int32_t y) {
  const int32_t cx = SCENE3_SUN_X + x, cy = SCENE3_SUN_Y + y;
  for (const MapOrbit& o : map_orbits) draw_circle(cx, cy, o.radius, RING_COLOUR);
  for (int i = 0; i < 8; i++) {
    const MapOrbit& o = map_orbits[i];
    if (!o.planet_radius) continue;
    int32_t px = cx + cos1024(o.angle) * o.radius / 256;
    int32_t py = cy + sin1024(o.angle) * o.radius / 256;
    fill_circle(px, py, o.planet_radius, PLANET_COLOUR);
    if (i == 5) draw_line(px - 11, py + 2, px + 11, py - 2, RING_COLOUR);
  }
  for (uint32_t i = 0; i < 900; i++) {
    uint32_t h = hash32(i, 48663);
    int32_t r = int32_t(150 + h % 34);
    int32_t angle = int32_t((h >> 8) & 1023);
    put_pixel(cx + cos1024(angle) * r / 256, cy + sin1024(angle) * r / 256, BELT_COLOUR);
  }
  const int sun_radius[4] = {14, 11, 8, 5};
  for (int k = 0; k < 4; k++) fill_circle(cx, cy, sun_radius[k], uint8_t(SUN_COLOUR + 3 - k));
  draw_line(550 + x, 366 + y, 640 + x, 366 + y, SCALE_COLOUR);
  draw_line(550 + x, 363 + y, 550 + x, 369 + y, SCALE_COLOUR);
  draw_line(640 + x, 363 + y, 640 + x, 369 + y, SCALE_COLOUR);
  draw_text(579 + x, 355 + y, "1 UA", SCALE_COLOUR, text_style_small);
}

void scene3_begin() {
  scene_open(49383);
  scene_timeline(&scene3.script, SCENE3_LINE_LENGTHS, 5);
  scene_loop_load(&scene3.ambience, "audios\\espace.wav");
  scene3.chime = sound_load("audios\\cristal.wav");
  std::memset(scene3.base_palette, 0, sizeof scene3.base_palette);
  scene3.sheet_loaded = scene_load_sprite_sheet(&scene3.sheet, scene3.base_palette);
  build_palette(scene3.base_palette);
  scene3.stars_created = scene_texture(&scene3.stars, 320, 200, draw_map_stars, TEXTURE_WRAP_REPEAT, 0);
  scene3.map_created =
      scene_texture(&scene3.map, MAP_WIDTH, MAP_HEIGHT, draw_solar_map, TEXTURE_WRAP_BORDER, 0);
  clear_screen(0);
  moi_position(&scene3.moi_x, &scene3.moi_y);
  build_comets(&scene3.script);
  camera_init(&scene3.camera);
  camera_set_pivot(&scene3.camera, SCENE3_SUN_X, SCENE3_SUN_Y);
  build_keys(&scene3.script);
  camera_set_follow(&scene3.camera, 60, 36, 7);
  scene3.follow_started = 0;
  scene3.snapshot_taken = 0;
  scene3.chime_played = 0;
  set_scene_palette(scene3.base_palette, 256, 0);
}

void scene3_frame(uint32_t elapsed, uint32_t phase, uint32_t permille) {
  const double t = scene_seconds(elapsed);
  scene_loop_frame(&scene3.ambience, phase, 220, 2500, 1700);
  const int line = scene_caption_time(&scene3.script, elapsed, SCENE3_CAPTION_ORIGIN, -1).line;
  Camera* camera = &scene3.camera;
  track_sample(camera, scene3.keys, SCENE3_KEYS, elapsed);
  double cx, cy;
  orbit_position(scene3.comets[4], t, &cx, &cy);
  if (line >= 4) {
    if (scene_cue(&scene3.follow_started)) camera_reset_follow(camera);
    camera_follow(camera, int32_t(cx), int32_t(cy), elapsed);  // the track keeps zoom and angle
  }

  clear_screen(0);
  if (scene3.stars_created) draw_texture_rotozoom(camera, &scene3.stars, STAR_PARALLAX, -1);
  if (scene3.map_created) draw_texture_rotozoom(camera, &scene3.map, 256, 0);
  int32_t sun_x, sun_y, mx, my;
  camera_project(camera, 256, SCENE3_SUN_X, SCENE3_SUN_Y, &sun_x, &sun_y);
  camera_project(camera, 256, scene3.moi_x, scene3.moi_y, &mx, &my);
  fill_circle(mx, my, camera_zoom(camera) / 160 + 1, MOI_COLOUR);
  draw_text(mx + 6, my - 3, "MOI", MOI_COLOUR, text_style_small);
  if (line == 2) draw_shooting_stars(elapsed);
  draw_comets(elapsed, t, line, sun_x, sun_y);

  if (t >= scene3.comets[0].t0 - 0.3 && scene_cue(&scene3.chime_played)) scene_play(scene3.chime);
  scene_subtitle(&scene3.script, elapsed, SCENE3_CAPTION_ORIGIN);
  scene_show(scene3.base_palette, 256, phase, permille);
  if (line == 2) scene_snapshot_once(&scene3.snapshot_taken, 2);
}

void scene3_end() {
  scene_loop_release(&scene3.ambience);
  scene_release(&scene3.chime);
  if (scene3.stars_created) texture_free(&scene3.stars);
  if (scene3.map_created) texture_free(&scene3.map);
  if (scene3.sheet_loaded) image_free(&scene3.sheet);
  scene3.stars_created = scene3.map_created = scene3.sheet_loaded = 0;
}

// Scene 3 in the sequence (33.66 s): duration, fade-in, fade-out and frame step in ticks; its
// steps; its title (the page's scene list); its stills (elapsed ticks of its pictures in docs/scenes.png).
extern const SceneDefinition scene3_definition = {
    .timing = {2356, 105, 126, 2},
    .steps = {scene3_begin, scene3_frame, scene3_end},
    .title = "Le système solaire",
    .stills = {496, 1000, 1158, 1460},
    .still_count = 4,
};

// Scene 11, the sphere of atoms and the day counter (see scene11.h). The atoms sit on a
// Fibonacci sphere with their phases and switch times from hash32; each frame turns the sphere
// by the scene's time, draws the far side first, then the sparks of the atoms that changed in
// the last four seconds over everything. The blank caption script is the timeline from 3 s on.
// Leans on the scene kit, the drawing primitives, the star fields, fonts and the palette.
#include "scenes/scene11.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "scenes/scene_protocol.h"
#include "engine/numeric.h"
#include "engine/procedural.h"
#include "gfx/draw.h"
#include "gfx/font.h"
#include "gfx/palette.h"
#include "gfx/text.h"
#include "math/show_math.h"

Scene11State scene11;

namespace {

constexpr uint32_t SEED = 516650;
constexpr uint32_t CAPTION_ORIGIN = 210;
constexpr int TIMELINE[] = {52, 51, 38, 45, 58};
constexpr int TIMELINE_LINES = 5;

constexpr uint8_t NUCLEUS = 16;    // 16..18: lit front, shaded front, far side
constexpr uint8_t CHANGED = 19;    // 19..21, the same three
constexpr uint8_t SATELLITE = 22;  // 22, 23
constexpr uint8_t SATELLITE_FAR = 24;
constexpr uint8_t LINK = 25;  // 25, 26
constexpr uint8_t SPARK_BRIGHT = 29;
constexpr uint8_t STREAKS = 34;
constexpr uint8_t COUNTER = 38;
constexpr uint8_t STARS = 39;

constexpr double GOLDEN_ANGLE = 2.399963229728653;
constexpr double SCENE_SECONDS = 21.938;
constexpr double TURN_RATE = 0.9;  // radians per second
constexpr double SPARK_SECONDS = 4.0;
constexpr int32_t SPHERE_RADIUS = 70;
constexpr int32_t CENTRE_X = 200, CENTRE_Y = 96;
constexpr int32_t SATELLITE_OFFSETS[] = {-54, 54};  // the two satellites either side of the phase
constexpr int32_t SPARK_OFFSETS[] = {-40, 40};      // the two sparks either side of the outward line

void build_palettes(Scene11State* s) {
  uint8_t* p = s->palette;
  std::memset(p, 0, PALETTE_BYTES);
  const uint8_t fixed[11][3] = {{40, 56, 63}, {14, 26, 44}, {6, 11, 22},  {58, 34, 22},
                                {28, 16, 10}, {14, 8, 5},   {60, 62, 63}, {24, 30, 40},
                                {10, 13, 20}, {34, 48, 60}, {14, 22, 34}};
  std::memcpy(p + 16 * 3, fixed, sizeof fixed);
  palette_gradient(p, 27, 3, 14, 20, 30, 50, 60, 63);
  palette_gradient(p, 30, 4, 6, 3, 0, 40, 30, 12);
  palette_gradient(p, 34, 4, 14, 14, 10, 40, 38, 28);
  palette_colour(p, COUNTER, 56, 54, 46);
  palette_gradient(p, 39, 3, 8, 8, 12, 34, 34, 40);
  copy_palette(s->initial, p);
  copy_palette(s->warm, p);
  palette_colour(s->warm, 16, 50, 44, 34);
  palette_colour(s->warm, 17, 22, 18, 12);
  palette_colour(s->warm, 18, 10, 8, 5);
}

// Class 0 lit front, 1 shaded front (right of x = 220), 2 far side.
void draw_atom(const Atom& atom, int32_t x, int32_t y, int cls, double t) {
  int size = cls == 2 ? 1 : 2;
  if (t >= atom.switch_time) {
    fill_circle(x, y, size, uint8_t(CHANGED + cls));
    return;
  }
  int32_t turn = int32_t(std::trunc(60.0 * t));  // 60 steps of 1024 per second
  for (int32_t offset : SATELLITE_OFFSETS) {
    int32_t a = (atom.phase + turn + offset) & ANGLE_MASK;
    int32_t sx = x + cos1024(a) * 7 / 256, sy = y + sin1024(a) * 7 / 256;
    if (cls == 2) {
      put_pixel(sx, sy, SATELLITE_FAR);
    } else {
      draw_line(x, y, sx, sy, uint8_t(LINK + cls));
      fill_circle(sx, sy, 1, uint8_t(SATELLITE + cls));
    }
  }
  fill_circle(x, y, size, uint8_t(NUCLEUS + cls));
}

// Two sparks thrown outward from where the atom was when it changed, drifting right ever faster.
void draw_sparks(int j, double d) {
  const Atom& atom = scene11.atoms[j];
  int32_t px, py;
  project_atom(j, TURN_RATE * atom.switch_time, &px, &py);
  int32_t dx = px - CENTRE_X, dy = py - CENTRE_Y;
  if (isqrt(dx * dx + dy * dy) < 1) dx = 1, dy = 0;
  int32_t a0 = angle1024(dy, dx);
  int32_t r = int32_t(std::trunc(22.0 * d));
  int32_t drift = int32_t(std::trunc(14.0 * d * d));
  uint8_t colour = uint8_t(SPARK_BRIGHT - int(std::trunc(0.75 * d)));
  for (int32_t offset : SPARK_OFFSETS) {
    int32_t a = (a0 + offset) & ANGLE_MASK;
    int32_t x = px + cos1024(a) * r / 256 + drift, y = py + sin1024(a) * r / 256;
    put_pixel(x, y, colour);
    if (offset > 0 && j % 6 == 0 && d > 0.4) draw_text(x + 2, y - 3, "H", colour, text_style_small);
  }
}

}  // namespace

float project_atom(int i, double angle, int32_t* x, int32_t* y) {
  const Atom& atom = scene11.atoms[i];
  double c = math_cos(angle), s = math_sin(angle);
  *x = int32_t(std::trunc((c * atom.x - s * atom.z) * SPHERE_RADIUS)) + CENTRE_X;
  *y = int32_t(std::trunc(atom.y * SPHERE_RADIUS)) + CENTRE_Y;
  return float(s * atom.x + c * atom.z);
}

void build_atoms(Atom* atoms) {
  for (int i = 0; i < SCENE11_ATOMS; i++) {
    Atom& a = atoms[i];
    double y = 1.0 - 2.0 * (i + 0.5) / SCENE11_ATOMS;
    double r = std::sqrt(1.0 - y * y);
    double theta = i * GOLDEN_ANGLE;
    a.x = float(r * math_cos(theta));
    a.y = float(y);
    a.z = float(r * math_sin(theta));
    uint32_t h = hash32(uint32_t(i), 1056);
    a.phase = int32_t(h & 1023);
    a.switch_time = (((h >> 10) & 1023) * 0.94 / 1023 + 0.03) * SCENE_SECONDS;
  }
}

void day_counter_text(double t, char* out, int capacity) {
  double g = math_exp(t / 2.0);
  if (g < 2.0)
    std::snprintf(out, size_t(capacity), "JOUR 1");
  else
    std::snprintf(out, size_t(capacity), "JOUR %" PRId64, int64_t(std::trunc(g)));
}

void scene11_begin() {
  scene_open(SEED);
  scene_timeline(&scene11.script, TIMELINE, TIMELINE_LINES);
  scene_loop_load(&scene11.tick, "audios\\tictac.wav");
  scene_loop_load(&scene11.wind, "audios\\vent.wav");
  build_atoms(scene11.atoms);
  build_palettes(&scene11);
  scene11.snapshot_taken = 0;
  set_scene_palette(scene11.palette, 256, 0);
}

void scene11_frame(uint32_t elapsed, uint32_t phase, uint32_t permille) {
  scene_loop_frame(&scene11.tick, phase, 200, 2000, 2400);
  scene_loop_frame(&scene11.wind, phase, 70, 3000, 2400);
  SceneCaptionTime ct = scene_caption_time(&scene11.script, elapsed, CAPTION_ORIGIN, -1);
  const double t = scene_seconds(elapsed);
  const double turn = TURN_RATE * t;
  float warmth = float(t / SCENE_SECONDS);
  if (warmth < 0.0f) warmth = 0.0f;
  if (warmth > 1.0f) warmth = 1.0f;

  clear_screen(0);
  draw_hash_stars(0, 0, 0, 0, 320, 200, 40, STARS, 3, 2017);
  draw_circle(-60, 96, 74, 30);
  draw_circle(-60, 96, 68, 31);
  draw_circle(-60, 96, 63, 33);
  draw_streak_stars(elapsed, 50, 0, 199, 400, 200, STREAKS, 4, STREAKS, 4, 20753);
  for (int pass = 0; pass < 2; pass++) {  // the far side first
    for (int i = 0; i < SCENE11_ATOMS; i++) {
      int32_t x, y;
      float depth = project_atom(i, turn, &x, &y);
      if ((depth < 0) != (pass == 0)) continue;
      int cls = depth < 0 ? 2 : x > 220 ? 1 : 0;
      draw_atom(scene11.atoms[i], x, y, cls, t);
    }
  }
  for (int j = 0; j < SCENE11_ATOMS; j++) {
    double d = t - scene11.atoms[j].switch_time;
    if (d >= 0.0 && d <= SPARK_SECONDS) draw_sparks(j, d);
  }
  char counter[32];
  day_counter_text(t, counter, sizeof counter);
  draw_text_shadowed(10, 10, counter, COUNTER, PALETTE_UI_CAPTION_OUTLINE, text_style_medium);
  scene_subtitle(&scene11.script, elapsed, CAPTION_ORIGIN);

  blend_palettes(scene11.palette, scene11.initial, scene11.warm, warmth);
  scene_show(scene11.palette, 256, phase, permille);
  if (ct.line == 3) scene_snapshot_once(&scene11.snapshot_taken, 10);
}

void scene11_end() {
  scene_loop_release(&scene11.tick);
  scene_loop_release(&scene11.wind);
}

// Scene 11 in the sequence (21.94 s): duration, fade-in, fade-out and frame step in ticks; its
// steps; its title (the page's scene list); its stills (elapsed ticks of its pictures in docs/scenes.png:
// blue atoms with satellites, the first changes and sparks, the snapshot's moment, the sphere turned mostly
// orange).
extern const SceneDefinition scene11_definition = {
    .timing = {1536, 105, 175, 2},
    .steps = {scene11_begin, scene11_frame, scene11_end},
    .title = "La sphère d'atomes",
    .stills = {200, 600, 836, 1200},
    .still_count = 4,
};

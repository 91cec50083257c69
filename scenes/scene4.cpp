// Scene 4, two probes parting: 220 stars streak outward from the centre as the viewer flies on,
// ever slower; the two probes, each in a double ring, part to the left and the right faster and
// faster until they leave the screen; a heartbeat over the space ambience, each beat further
// from the last, swells the rings and flashes them toward white; top left, the distance in light
// years grows exponentially. A caption of blanks times the snapshot and the right probe's change.
// Leans on the scene kit, the drawing primitives, the sprite sheet, the palette, the ROM
// characters, the captions and the sample interface.
#include "scenes/scene4.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/present.h"
#include "scenes/scene_services.h"
#include "scenes/scene_protocol.h"
#include "scenes/sprite_sheet.h"
#include "engine/numeric.h"
#include "gfx/draw.h"
#include "gfx/font.h"
#include "math/show_math.h"

Scene4State scene4;

namespace {

constexpr uint32_t SEED = 41454;
constexpr double DURATION_S = 32.904;
constexpr uint32_t CAPTION_ORIGIN = 175;
const int TIMELINE[] = {47, 42, 90, 77, 84, 96};
constexpr int SNAPSHOT_LINE = 2;
constexpr int SECOND_SPRITE_LINE = 4;

constexpr uint8_t STAR = 16;  // 16..31, 31 the nearest
constexpr uint8_t RINGS = 32;
constexpr uint8_t OUTER_RING = 33;
constexpr uint8_t INNER_RING = 35;
constexpr uint8_t NUMBER = 36;
constexpr uint8_t LABEL = 37;

constexpr uint32_t FIRST_BEAT = 84;
constexpr uint32_t PULSE_TICKS = 14;
constexpr int STARS = 220;

// The beat's flash: k of 14 at the beat, 0 from 14 ticks after it; the rings go k/20 of the
// way to white.
uint32_t pulse(uint32_t elapsed) {
  uint32_t previous = scene4.next_beat - 70 - 4 * scene4.beats;
  uint32_t d = elapsed - previous;
  uint32_t k = d < PULSE_TICKS ? PULSE_TICKS - d : 0;
  for (int i = 0; i < 12; i++) {
    int saved = scene4.resting_rings[i];
    scene4.base_palette[RINGS * 3 + i] = uint8_t(saved + (63 - saved) * int(k) / 20);
  }
  return k;
}

void draw_stars(double t) {
  double distance = flight_distance(t, DURATION_S);
  int32_t delta = int32_t(distance - flight_distance(t - 0.05, DURATION_S));
  int32_t dm = int32_t(distance) % 16384;
  for (int i = 0; i < STARS; i++) {
    uint32_t h = hash32(uint32_t(i), 22434);
    int32_t x0 = int32_t(h % 1200) - 600;
    int32_t y0 = int32_t((h >> 11) % 800) - 400;
    // Depth repeats every 1024 units: a star that passes the viewer comes back far away.
    int32_t z = ((int32_t((h >> 3) & 1023) + 16384 - dm) % 1024) + 8;
    int32_t z2 = z + delta;
    int32_t colour = 31 - 16 * z / 1032;
    if (colour < STAR) colour = STAR;
    draw_line(160 + 96 * x0 / z2, 100 + 96 * y0 / z2, 160 + 96 * x0 / z, 100 + 96 * y0 / z, uint8_t(colour));
  }
}

void draw_probe_pair(double t, uint32_t k, int line) {
  int32_t s = int32_t(0.15 * t * t);
  int32_t r = 22 + int32_t(k) / 2;
  const int32_t centres[2] = {126 - s, 194 + s};
  for (int32_t cx : centres) {
    draw_circle(cx, 100, r, INNER_RING);
    draw_circle(cx, 100, r + 3, OUTER_RING);
  }
  if (!scene4.sheet_loaded) return;
  scene_draw_cell(&scene4.sheet, SHEET_FAR_PROBE_1, 118 - s, 84);
  scene_draw_cell(&scene4.sheet, line == SECOND_SPRITE_LINE ? SHEET_FAR_PROBE_2 : SHEET_FAR_PROBE_1, 186 + s,
                  84);
}

}  // namespace

double flight_distance(double t, double duration) { return 900.0 * t * (1.0 - 0.45 * t / duration); }

void format_light_years(double v, char* out, size_t size) {
  if (v < 10.0) {
    int whole = int(v);
    int decimals = int((v - whole) * 100000);
    std::snprintf(out, size, "%d,%05d A.L.", whole, decimals);
  } else {
    std::snprintf(out, size, "%" PRId64 " A.L.", int64_t(v));
  }
}

void scene4_begin() {
  Scene4State& s = scene4;
  scene_open(SEED);
  scene_timeline(&s.script, TIMELINE, int(sizeof TIMELINE / sizeof TIMELINE[0]));
  scene_loop_load(&s.ambience, "audios\\espace.wav");
  s.heartbeat = sound_load("audios\\coeur.wav");

  std::memset(s.base_palette, 0, PALETTE_BYTES);
  s.sheet_loaded = scene_load_sprite_sheet(&s.sheet, s.base_palette);

  Palette ramp;
  make_blue_white_ramp(ramp);
  palette_from_table(s.base_palette, STAR, 16, ramp, 1, 16);
  for (int i = 0; i < 16; i++) {  // the far stars dim, the near ones full
    int scale = 4 * i + 6 < 64 ? 4 * i + 6 : 64;
    for (int c = 0; c < 3; c++) {
      uint8_t& v = s.base_palette[(STAR + i) * 3 + c];
      v = uint8_t(v * scale / 64);
    }
  }
  palette_gradient(s.base_palette, RINGS, 4, 10, 14, 30, 40, 46, 63);
  std::memcpy(s.resting_rings, s.base_palette + RINGS * 3, sizeof s.resting_rings);
  palette_colour(s.base_palette, NUMBER, 40, 50, 63);
  palette_colour(s.base_palette, LABEL, 18, 22, 34);

  s.next_beat = FIRST_BEAT;
  s.beats = 0;
  s.snapshot_taken = 0;
  set_scene_palette(s.base_palette, 256, 0);
}

void scene4_frame(uint32_t elapsed, uint32_t phase, uint32_t permille) {
  Scene4State& s = scene4;
  const double t = scene_seconds(elapsed);

  scene_loop_frame(&s.ambience, phase, 190, 2000, 2000);
  if (elapsed >= s.next_beat && phase != 2) {  // one beat at most: a late frame does not drift
    scene_play(s.heartbeat);
    s.beats++;
    s.next_beat += 70 + 4 * s.beats;
  }
  const uint32_t k = pulse(elapsed);

  clear_screen(0);
  draw_stars(t);
  const int line = scene_caption_time(&s.script, elapsed, CAPTION_ORIGIN, 0).line;
  draw_probe_pair(t, k, line);

  char number[32];
  format_light_years(math_exp(0.62 * t) * 0.00002, number, sizeof number);
  draw_text(8, 8, "DISTANCE", LABEL, text_style_rom);
  draw_text(8, 18, number, NUMBER, text_style_rom);

  scene_subtitle(&s.script, elapsed, CAPTION_ORIGIN);
  scene_show(s.base_palette, 256, phase, permille);
  if (line == SNAPSHOT_LINE) scene_snapshot_once(&s.snapshot_taken, 3);
}

void scene4_end() {
  Scene4State& s = scene4;
  scene_loop_release(&s.ambience);
  scene_release(&s.heartbeat);
  if (s.sheet_loaded) {
    image_free(&s.sheet);
    s.sheet_loaded = 0;
  }
}

// Scene 4 in the sequence (32.90 s): duration, fade-in, fade-out and frame step in ticks; its
// steps; its title (the page's scene list); its stills (elapsed ticks of its pictures in docs/scenes.png).
extern const SceneDefinition scene4_definition = {
    .timing = {2303, 84, 140, 2},
    .steps = {scene4_begin, scene4_frame, scene4_end},
    .title = "Deux sondes",
    .stills = {160, 570, 1500, 2100},
    .still_count = 4,
};

// Scene 12, flatline and rewind (31.7 s): one part per line of its poem. Streaks flow to a wavy
// red front as five small probes line up and hit it (impact, white flash, shaken zoom, the wind
// dying); a heart monitor whose beats slow down, each with a beep; a pale copy rising out of
// the large probe on the horizon; the probe on the ground warming to orange (kept in snapshot
// slot 11); then the rewind through the kept pictures, drawn by scene12_montage.cpp.
// Leans on the scene kit, the scene services, the captions, the camera and the drawing helpers.
#include "scenes/scene12.h"

#include <cstring>

#include "core/present.h"
#include "scenes/scene_services.h"
#include "scenes/scene_protocol.h"
#include "engine/numeric.h"
#include "engine/procedural.h"
#include "engine/texture.h"
#include "gfx/draw.h"

Scene12State scene12;

// The verse lines: 58, 76, 60 and 52 characters in 61, 77, 64 and 59 bytes; the blank runs
// before and after set the parts' timing with the rest (62 ms a byte).
const char SCENE12_POEM[] =
    "                                                                               |"
    "Sur l'écran vert, le pouls décline, s'espace puis s'épuise|"
    "Une copie pâle sort de la sonde, monte sans bruit, puis se perd dans le noir|"
    "Au sol, son corps de métal glacé rougeoie : tiède, puis doré|"
    "Rembobinée, la mémoire revient là, à l'été du départ|"
    "                    ";

namespace {

constexpr uint32_t SEED = 912080;
constexpr uint32_t CAPTION_ORIGIN = 140;  // the poem starts 2 s in
constexpr int LAST_PART = 5;

// base_palette entries.
constexpr uint8_t STREAK = 16;  // 16..23
constexpr uint8_t BEYOND = 24;  // 24..31, particles past the front
constexpr uint8_t FRONT = 32;
constexpr uint8_t SMALL_PROBE = 33;
constexpr uint8_t TRACE = 35;  // also the horizon
constexpr uint8_t TRACE_HEAD = 36;
constexpr uint8_t PROBE_BODY = 37;
constexpr uint8_t PROBE_OUTLINE = 38;
constexpr uint8_t RISING_COPY = 39;

// Part 0.
constexpr int FRONT_X = 230;
constexpr int PARTICLES = 240;
constexpr uint32_t STREAK_SPEED = 260;
constexpr uint32_t STREAK_SALT = 20650;
constexpr int PROBES = 5;
constexpr int PROBE_STOP_X = 224;
constexpr int IMPACT_LEAD = 8;  // the impact lands this many ticks before part 1
constexpr int32_t FLASH_TICKS = 110;

// Part 1.
constexpr int MONITOR_COLUMNS = 300;
constexpr int MONITOR_BASELINE = 96;
constexpr int MONITOR_GAP = 8;  // blank columns ahead of the sweep
constexpr int BEATS = 6;
constexpr int32_t FLATLINE_AT = 535;

// Parts 2 and 3.
constexpr int HORIZON_Y = 128;
constexpr int LARGE_PROBE_SCALE = 96;
constexpr int32_t GLOW_TICKS = 150;
constexpr int32_t SNAPSHOT_DELAY = 120;  // ticks into part 3: the probe well aglow

// The tick a beat's spike begins, in ticks into the monitor's part: ever longer intervals.
int32_t beat_start(int i) { return 10 + 48 * i + 9 * i * i; }

void build_base_palette(uint8_t* p) {
  std::memset(p, 0, PALETTE_BYTES);
  palette_gradient(p, STREAK, 8, 8, 16, 34, 44, 54, 63);
  palette_gradient(p, BEYOND, 8, 34, 6, 2, 63, 34, 8);
  palette_colour(p, FRONT, 30, 10, 4);
  palette_colour(p, SMALL_PROBE, 50, 56, 63);
  palette_colour(p, TRACE, 14, 50, 24);
  palette_colour(p, TRACE_HEAD, 50, 63, 54);
  palette_colour(p, PROBE_BODY, 3, 4, 8);
  palette_colour(p, PROBE_OUTLINE, 40, 46, 56);
  palette_colour(p, RISING_COPY, 50, 56, 63);
}

int32_t line_start(int line) { return int32_t(caption_line_start(&scene12.script, line)); }

// Streaks to the swaying front, the probes flying in; the impact just before part 1.
void draw_front(uint32_t a) {
  const int32_t arrival = line_start(1) + int32_t(CAPTION_ORIGIN);
  const int32_t t = int32_t(a);
  clear_screen(0);
  for (int y = 0; y < 200; y += 2) put_pixel(FRONT_X + sin1024(3 * t + 9 * y) / 96, y, FRONT);
  draw_streak_stars(a, PARTICLES, 0, 199, FRONT_X, STREAK_SPEED, STREAK, 8, BEYOND, 8, STREAK_SALT);
  for (int j = 0; j < PROBES; j++) {
    int x = PROBE_STOP_X - 2 * (6 * j + arrival - 40 - t);
    if (x > PROBE_STOP_X) x = PROBE_STOP_X;
    draw_probe(x, 52 + 30 * j, 24, SMALL_PROBE, 0);
  }
  if (!scene12.impact_happened && t + IMPACT_LEAD >= arrival) {
    scene12.impact_happened = 1;
    scene12.impact_tick = a;
    scene_play(scene12.impact);
    scene_loop_fade_out(&scene12.wind, 1200);
  }
}

// The sweep: each column keeps the trace as it was when the head passed it.
void draw_monitor(int32_t u) {
  clear_screen(0);
  const int head = (2 * u) % MONITOR_COLUMNS;
  int prev = MONITOR_BASELINE;
  for (int i = 0; i < MONITOR_COLUMNS; i++) {
    if (head < i && i < head + MONITOR_GAP) {
      prev = MONITOR_BASELINE;
      continue;
    }
    int32_t t = u - ((head + MONITOR_COLUMNS - i) % MONITOR_COLUMNS) / 2;
    int y = MONITOR_BASELINE - (t >= 0 ? heartbeat_height(t) : 0);
    draw_line(9 + i, prev, 10 + i, y, i == head ? TRACE_HEAD : TRACE);
    prev = y;
  }
  fill_circle(head + 10, MONITOR_BASELINE - heartbeat_height(u), 2, TRACE_HEAD);
  for (int j = 0; j < BEATS; j++) {
    if (beat_start(j) <= u && j > scene12.beats_shown) {
      scene12.beats_shown = j;
      scene_play(scene12.beep);
    }
  }
  if (u >= FLATLINE_AT && scene_cue(&scene12.flatline_played)) scene_play(scene12.flatline);
}

void draw_horizon_probe() {
  clear_screen(0);
  draw_line(0, HORIZON_Y, 319, HORIZON_Y, TRACE);
  draw_probe(160, HORIZON_Y, LARGE_PROBE_SCALE, PROBE_BODY, 1);
  draw_probe(160, HORIZON_Y, LARGE_PROBE_SCALE, PROBE_OUTLINE, 0);
}

// The pale copy rises three pixels every four ticks and fades to black over the part.
void draw_rising_copy(int32_t v) {
  draw_probe(160, HORIZON_Y - 3 * v / 4, LARGE_PROBE_SCALE, RISING_COPY, 0);
  float f = float(v) / float(line_start(3) - line_start(2));
  if (f > 1.0f) f = 1.0f;
  const float k = 1.0f - f;
  palette_colour(scene12.work_palette, RISING_COPY, int(50 * k), int(56 * k), int(63 * k));
}

// Body and outline warm over 150 ticks: body (3, 4, 8) to (63, 44, 26), outline to (63, 60, 36).
void warm_probe(int32_t w) {
  const int32_t o = w >= GLOW_TICKS ? 256 : 256 * w / GLOW_TICKS;
  palette_colour(scene12.work_palette, PROBE_BODY, 3 + 60 * o / 256, 4 + 40 * o / 256, 8 + 18 * o / 256);
  palette_colour(scene12.work_palette, PROBE_OUTLINE, 63, 46 + 14 * o / 256, 56 - 20 * o / 256);
}

// The kept pictures, 11 down to 0, ever faster; from the end tick on the first one stands clean.
void draw_rewind(uint32_t a, int32_t e) {
  if (scene_cue(&scene12.rewind_started) && scene12.rewind >= 0) sound_play_ex(scene12.rewind, 0, 256);
  int32_t m = e * 1000 / (int32_t(SCENE12_REWIND_END) - line_start(4) - int32_t(CAPTION_ORIGIN));
  if (m > 1000) m = 1000;
  const int32_t q = m * m / 1000;
  int32_t r = 11 - q * 12 / 1001;
  if (r < 0) r = 0;
  montage_frame(r, a, 106 - 6 * r);
  copy_palette(scene12.work_palette, scene12.montage_palette);
  const uint8_t *pixels, *colours;
  if (r == 0 && q >= 1000 && snapshot_get(0, &pixels, &colours)) {
    for (int i = 0; i < SCREEN_BYTES; i++) back_buffer[i] = pixels[i] >= 240 ? 248 : pixels[i];
  }
}

// The impact's white flash, dying away quadratically, and the shaken zoom falling to 1:1.
void impact_shake(uint32_t a) {
  if (!scene12.impact_happened || !scene12.frame_copy.pixels) return;
  const int32_t diff = int32_t(a - scene12.impact_tick);
  if (diff >= FLASH_TICKS) return;
  const int32_t k = FLASH_TICKS - diff;
  camera_set_view(&scene12.shake_camera, 160, 100, 256 + k / 4, 0);
  camera_set_shake(&scene12.shake_camera, k / 8, k / 10);
  camera_set_time(&scene12.shake_camera, a);
  scene_frame_copy_redraw(&scene12.frame_copy, &scene12.shake_camera);
  const float f = 1.0f - float(diff) / float(FLASH_TICKS);
  blend_palettes(scene12.work_palette, scene12.work_palette, scene12.white_palette, f * f);
}

}  // namespace

int heartbeat_height(int32_t t) {
  for (int i = 0; i < BEATS; i++) {
    const int32_t c = t - beat_start(i);
    if (c >= -6 && c <= -3) return 3;
    if (c >= 0 && c <= 1) return 34 - 3 * i;
    if (c >= 2 && c <= 3) return -12;
    if (c >= 12 && c <= 19) return 6;
  }
  return 0;
}

void scene12_begin() {
  scene_open(SEED);
  caption_prepare(&scene12.script, SCENE12_POEM);
  scene_loop_load(&scene12.wind, "audios\\vent.wav");
  scene12.impact = sound_load("audios\\choc.wav");
  scene12.beep = sound_load("audios\\bip.wav");
  scene12.flatline = sound_load("audios\\plat.wav");
  scene12.rewind = sound_load("audios\\rembob.wav");
  build_base_palette(scene12.base_palette);
  std::memset(scene12.white_palette, 63, PALETTE_BYTES);
  scene_frame_copy_open(&scene12.frame_copy, 1);
  camera_init(&scene12.shake_camera);
  scene12.impact_happened = 0;
  scene12.impact_tick = 0;
  scene12.beats_shown = -1;
  scene12.flatline_played = 0;
  scene12.rewind_started = 0;
  scene12.snapshot_taken = 0;
  set_scene_palette(scene12.base_palette, 256, 0);
}

void scene12_frame(uint32_t elapsed, uint32_t phase, uint32_t permille) {
  const uint32_t a = elapsed;
  const SceneCaptionTime time = scene_caption_time(&scene12.script, a, CAPTION_ORIGIN, 0);
  const int32_t d = int32_t(time.t);
  const int part = time.line > LAST_PART ? LAST_PART : time.line;
  copy_palette(scene12.work_palette, scene12.base_palette);
  scene_loop_start(&scene12.wind, 200, 1500);

  if (part == 0) {
    draw_front(a);
  } else if (part == 1) {
    draw_monitor(d - line_start(1));
  } else if (part <= 3) {
    draw_horizon_probe();
    if (part == 2)
      draw_rising_copy(d - line_start(2));
    else
      warm_probe(d - line_start(3));
  } else {
    draw_rewind(a, d - line_start(4));
  }
  impact_shake(a);
  scene_subtitle(&scene12.script, a, CAPTION_ORIGIN);
  scene_show(scene12.work_palette, 256, phase, permille);
  if (part == 3 && d > line_start(3) + SNAPSHOT_DELAY)
    scene_snapshot_once(&scene12.snapshot_taken, SCENE12_SNAPSHOT_SLOT);
}

void scene12_end() {
  scene_loop_release(&scene12.wind);
  scene_release(&scene12.impact);
  scene_release(&scene12.flatline);
  scene_release(&scene12.rewind);
  if (scene12.beep >= 0) sound_free(scene12.beep);  // a short beep: nothing left to stop
  scene12.beep = -1;
  scene_frame_copy_close(&scene12.frame_copy);
}

// Scene 12 in the sequence (31.69 s): duration, fade-in, fade-out and frame step in ticks; its
// steps; its title (the page's scene list); its stills (elapsed ticks of its pictures in docs/scenes.png).
extern const SceneDefinition scene12_definition = {
    .timing = {2218, 70, 126, 2},
    .steps = {scene12_begin, scene12_frame, scene12_end},
    .title = "Ligne plate",
    .stills = {440, 612, 1300, 1420},
    .still_count = 4,
};

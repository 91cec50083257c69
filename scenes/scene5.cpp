// Scene 5, the Sun. The picture is loaded once through the screen into a texture and redrawn
// every frame through a keyframed camera; its two 16-colour bands turn in palette A, and the
// shown palette swings between A and a brighter B (the ramp shifted up). Flame arches stand on
// the rim in camera space; the rising probe and its rim stay in screen space. A blank caption
// times the camera keys, the symbol burst, the probe, the breath and the snapshot.
// Leans on the scene kit, the engine's camera, tracks, textures and probe, the palette, images
// and the large font.
#include "scenes/scene5.h"

#include <cstring>

#include "core/present.h"
#include "scenes/scene_protocol.h"
#include "engine/numeric.h"
#include "engine/procedural.h"
#include "gfx/draw.h"
#include "gfx/font.h"
#include "gfx/image.h"
#include "gfx/palette.h"

Scene5State scene5;

const char* const scene5_elements[SCENE5_ELEMENTS] = {"H",  "He", "C",  "N",  "O",  "Ne", "Mg",
                                                      "Si", "S",  "Fe", "Ca", "Na", "K",  "P"};

namespace {

constexpr int PICTURE_FIRST = 64;
constexpr int PICTURE_LAST = 223;
constexpr int RAMP_COUNT = 128;  // 64..191: the picture's brightness ramp
constexpr int RAMP_SHIFT = 14;   // how far up B takes the ramp
constexpr int BAND1_FIRST = 192, BAND1_LAST = 207;
constexpr int BAND2_FIRST = 208, BAND2_LAST = 223;

constexpr uint8_t SYMBOL_SHADOW = 241;  // the interface's black
constexpr uint8_t PROBE_FILL = 20;
constexpr uint8_t PROBE_RIM = 21;
constexpr uint8_t ARCH_FIRST = 23;

constexpr int32_t SUN_X = 160, SUN_Y = 100;  // the disc's centre in the picture
constexpr int32_t RIM_RADIUS = 82;
constexpr int ARCHES = 5;
constexpr int ARCH_POINTS = 13;

constexpr int32_t PROBE_X = 160;
constexpr int32_t PROBE_SCALE = 150;
constexpr uint32_t PROBE_RISE_TICKS = 60;

constexpr uint32_t SYMBOL_LIFE = 210;
constexpr uint32_t SYMBOL_STAGGER = 23;
constexpr uint32_t SYMBOL_SALT = 3614;

constexpr uint32_t RIM_PERIOD = 294;
constexpr int RUMBLE_VOLUME = 230;
constexpr uint32_t RUMBLE_FADE_IN_MS = 2500;
constexpr uint32_t RUMBLE_FADE_OUT_MS = 2000;

constexpr int SNAPSHOT_SLOT = 4;
constexpr uint32_t SNAPSHOT_AFTER_L4 = 140;

// Blank lines of the timeline, in bytes.
constexpr int TIMELINE[] = {87, 41, 41, 76, 89, 49};
constexpr int TIMELINE_LINES = sizeof(TIMELINE) / sizeof(TIMELINE[0]);

void copy_entries(uint8_t* destination, const uint8_t* source, int first, int last) {
  std::memcpy(destination + first * 3, source + first * 3, size_t(last - first + 1) * 3);
}

// The camera's course: keys timed from the caption lines (starts L2..L4 and the end L6).
void fill_keys(CameraKey* keys, const CaptionScript* script) {
  const uint32_t o = SCENE5_CAPTION_ORIGIN;
  const CameraKey course[SCENE5_KEYS] = {
      {0, 160, 100, 200, 0, EASE_SPLINE},
      {o + caption_line_start(script, 2), 158, 100, 300, 20, EASE_SPLINE},
      {o + caption_line_start(script, 3), 140, 92, 620, 46, EASE_SPLINE},
      {o + caption_line_start(script, 4), 160, 100, 230, 60, EASE_SPLINE},
      {o + caption_line_start(script, 6), 160, 100, 210, 80, EASE_HOLD},
  };
  std::memcpy(keys, course, sizeof(course));
}

// The picture through the screen into the texture, its colours into the output palette.
void load_sun() {
  scene5.sun_created = texture_create(&scene5.sun, SCREEN_WIDTH, SCREEN_HEIGHT) == 0;
  if (!scene5.sun_created) return;
  if (load_raw_to_screen("images\\soleil.pal", "images\\soleil.raw") == 0) {
    std::memcpy(scene5.sun.pixels, back_buffer, SCREEN_BYTES);
    copy_entries(scene5.output, palette_current(), PICTURE_FIRST, PICTURE_LAST);
  }
  texture_set_wrap(&scene5.sun, TEXTURE_WRAP_BORDER, 0);
}

void build_palettes() {
  uint8_t *out = scene5.output, *a = scene5.normal, *b = scene5.bright;
  set_scene_palette(out, 256, 0);
  clear_screen(0);  // the picture loaded to the screen is never seen
  copy_palette(a, out);
  copy_palette(b, out);
  for (int i = 0; i < RAMP_COUNT; i++) {
    int from = i + RAMP_SHIFT < RAMP_COUNT - 1 ? i + RAMP_SHIFT : RAMP_COUNT - 1;
    std::memcpy(b + (PICTURE_FIRST + i) * 3, a + (PICTURE_FIRST + from) * 3, 3);
  }
  palette_gradient(out, 16, 4, 40, 30, 10, 63, 63, 52);
  palette_colour(out, PROBE_FILL, 1, 1, 2);
  palette_colour(out, PROBE_RIM, 63, 40, 12);
  palette_gradient(out, 22, 4, 40, 6, 2, 63, 40, 16);
  copy_palette(a, out);
  copy_entries(b, out, 0, 63);
}

void draw_arches(uint32_t elapsed) {
  const Camera* camera = &scene5.camera;
  for (int k = 0; k < ARCHES; k++) {
    int32_t p = (2 + k) * int32_t(elapsed) + 200 * k;
    int32_t h = (sin1024(p) + 256) / 40 + 8;
    int32_t base = 90 + 211 * k;
    int32_t sx[ARCH_POINTS], sy[ARCH_POINTS];
    for (int i = 0; i < ARCH_POINTS; i++) {
      int32_t r = RIM_RADIUS + sin1024(512 * i / 12) * h / 256;
      int32_t a = base - 36 + 6 * i;
      camera_project(camera, 256, SUN_X + cos1024(a) * r / 256, SUN_Y + sin1024(a) * r / 256, &sx[i], &sy[i]);
      if (i == 0) continue;
      int q = i & 1;
      draw_line(sx[i - 1], sy[i - 1], sx[i], sy[i], uint8_t(ARCH_FIRST + q));
      draw_line(sx[i - 1] + 1, sy[i - 1], sx[i] + 1, sy[i], uint8_t(ARCH_FIRST + 2 - q));
    }
  }
}

void draw_symbols(uint32_t c3) {
  int32_t cx, cy;
  camera_project(&scene5.camera, 256, SUN_X, SUN_Y, &cx, &cy);
  for (int i = 0; i < SCENE5_SYMBOLS; i++) {
    Scene5Symbol s;
    if (!scene5_symbol(c3, i, cx, cy, &s)) continue;
    draw_text(s.x - 8, s.y - 8, s.text, SYMBOL_SHADOW, text_style_large);
    draw_text(s.x - 9, s.y - 9, s.text, s.colour, text_style_large);
  }
}

}  // namespace

float scene5_shimmer(uint32_t elapsed) {
  const int32_t w = sin1024(int32_t(3 * elapsed)) + 256;
  return float(w) * 0.001953125f * 0.8f;
}

int32_t scene5_probe_y(uint32_t d) {
  const int32_t q = d < PROBE_RISE_TICKS ? int32_t(256 * d / PROBE_RISE_TICKS) : 256;
  return 306 - q * 100 / 256;
}

int32_t scene5_rim_glow(int line, uint32_t since) {
  if (line < 5) return 0;
  return (sin1024(int32_t(since * 1024 / RIM_PERIOD)) + 256) / 2;
}

int scene5_symbol(uint32_t c3, int i, int32_t cx, int32_t cy, Scene5Symbol* out) {
  const int64_t len = int64_t(c3) - int64_t(SYMBOL_STAGGER) * i;
  if (len < 0) return 0;
  const uint32_t cycle = uint32_t(len) / SYMBOL_LIFE;
  const int32_t age = int32_t(uint32_t(len) % SYMBOL_LIFE);
  const uint32_t h = hash32(cycle * 97 + uint32_t(i), SYMBOL_SALT);
  const int32_t angle = int32_t(h & 1023);
  const int32_t dist = (int32_t((h >> 12) % 80) + 90) * age / 70 + 10;
  out->x = cx + cos1024(angle) * dist / 256;
  out->y = cy + (sin1024(angle) * dist / 256) * 2 / 3;
  out->colour = uint8_t(19 - age * 4 / int32_t(SYMBOL_LIFE));
  out->text = scene5_elements[(h >> 20) % SCENE5_ELEMENTS];
  return 1;
}

void scene5_begin() {
  scene_open(20497);
  scene_timeline(&scene5.script, TIMELINE, TIMELINE_LINES);
  scene_loop_load(&scene5.rumble, "audios\\gronde.wav");
  scene5.breath = sound_load("audios\\souffle.wav");
  std::memset(scene5.output, 0, sizeof(scene5.output));
  load_sun();
  build_palettes();
  camera_init(&scene5.camera);
  fill_keys(scene5.keys, &scene5.script);
  scene5.snapshot_taken = 0;
  scene5.breath_played = 0;
  scene5.rumble.fading = 0;
  scene5.rumble.started = 0;
}

void scene5_frame(uint32_t elapsed, uint32_t phase, uint32_t permille) {
  const CaptionScript* script = &scene5.script;
  scene_loop_frame(&scene5.rumble, phase, RUMBLE_VOLUME, RUMBLE_FADE_IN_MS, RUMBLE_FADE_OUT_MS);
  const SceneCaptionTime time = scene_caption_time(script, elapsed, SCENE5_CAPTION_ORIGIN, -1);
  const uint32_t ct = time.t;
  const int line = time.line;
  if (line == 5 && scene_cue(&scene5.breath_played)) scene_play(scene5.breath);

  // The bands turn in the working palette only; the frame's own palette is the one shown.
  if ((elapsed & 2) == 0) {
    palette_turn_up(scene5.normal, BAND1_FIRST, BAND1_LAST);
    palette_turn_up(scene5.normal, BAND2_FIRST, BAND2_LAST);
    copy_entries(scene5.bright, scene5.normal, BAND1_FIRST, BAND2_LAST);
  }
  blend_palettes(scene5.output, scene5.normal, scene5.bright, scene5_shimmer(elapsed));

  track_sample(&scene5.camera, scene5.keys, SCENE5_KEYS, elapsed);
  clear_screen(0);
  if (scene5.sun_created) draw_texture_rotozoom(&scene5.camera, &scene5.sun, 256, -1);
  draw_arches(elapsed);

  if (line >= 4) {
    const int32_t y = scene5_probe_y(ct - caption_line_start(script, 4));
    draw_probe(PROBE_X, y, PROBE_SCALE, PROBE_FILL, 1);
    draw_probe(PROBE_X, y, PROBE_SCALE, PROBE_RIM, 0);
  }
  const int32_t l = scene5_rim_glow(line, line >= 5 ? ct - caption_line_start(script, 5) : 0);
  palette_colour(scene5.output, PROBE_RIM, 63, l * 30 / 256 + 30, l * 40 / 256 + 8);

  if (line >= 3) draw_symbols(ct - caption_line_start(script, 3));
  scene_subtitle(&scene5.script, elapsed, SCENE5_CAPTION_ORIGIN);

  scene_show(scene5.output, 256, phase, permille);
  if (line == 4 && ct > caption_line_start(script, 4) + SNAPSHOT_AFTER_L4)
    scene_snapshot_once(&scene5.snapshot_taken, SNAPSHOT_SLOT);
}

void scene5_end() {
  scene_loop_release(&scene5.rumble);
  scene_release(&scene5.breath);
  if (scene5.sun_created) texture_free(&scene5.sun);
  scene5.sun_created = 0;
}

// Scene 5 in the sequence (30.11 s): duration, fade-in, fade-out and frame step in ticks; its
// steps; its title (the page's scene list); its stills (elapsed ticks of its pictures in docs/scenes.png).
extern const SceneDefinition scene5_definition = {
    .timing = {2108, 105, 140, 2},
    .steps = {scene5_begin, scene5_frame, scene5_end},
    .title = "Le Soleil",
    .stills = {300, 956, 1432, 1756},
    .still_count = 4,
};

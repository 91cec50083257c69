// Scene 2, the probe breathing. Three layers through one keyframed camera: the probe with its
// two glows (keyed, at parallax 1), the star field filled in behind it (only into what is still
// black, at a small parallax), and the outline copy in front (keyed, at a larger parallax, so it
// slides against the silhouette). The glows are palette entries 48..63, lit each frame from the
// breath's position in its 4.2 s cycle. A blank caption times the camera keys and the snapshot.
// Leans on the scene kit, the engine's camera, tracks, textures and probe, and the palette.
#include "scenes/scene2.h"

#include <cstring>

#include "core/present.h"
#include "scenes/scene_protocol.h"
#include "engine/numeric.h"
#include "engine/procedural.h"
#include "gfx/draw.h"
#include "gfx/palette.h"

Scene2State scene2;

namespace {

constexpr int TEXTURE_WIDTH = 640;
constexpr int TEXTURE_HEIGHT = 480;
constexpr int32_t PROBE_BASE_X = 320;  // the probe's base point in the big textures
constexpr int32_t PROBE_BASE_Y = 440;
constexpr int32_t PROBE_SCALE = 360;

constexpr uint8_t STAR_FIRST = 16;
constexpr uint32_t STAR_COLOURS = 8;
constexpr int32_t STAR_COUNT = 90;
constexpr uint32_t STAR_SALT = 368933;
constexpr uint8_t SILHOUETTE = 32;
constexpr uint8_t OUTLINE = 33;
constexpr uint8_t OUTLINE_COPY = 34;
constexpr int GLOW_FIRST = 48;
constexpr int GLOW_RINGS = 16;

constexpr int32_t STAR_PARALLAX = 48;
constexpr int32_t PROBE_PARALLAX = 256;
constexpr int32_t OUTLINE_PARALLAX = 430;

constexpr uint32_t BREATH_IN_MS = 1700;
constexpr uint32_t BREATH_OUT_MS = 2500;
constexpr int BREATH_VOLUME = 256;
constexpr uint32_t BREATH_FADE_IN_MS = 2500;
constexpr uint32_t BREATH_FADE_OUT_MS = 1700;

constexpr int SNAPSHOT_SLOT = 1;
constexpr uint32_t SNAPSHOT_AFTER_L3 = 325;

// Blank lines of the timeline, in bytes.
constexpr int TIMELINE[] = {30, 39, 95, 69};
constexpr int TIMELINE_LINES = sizeof(TIMELINE) / sizeof(TIMELINE[0]);

// The camera's course: keys timed from the caption lines (their starts L1..L3 and the end L4).
void fill_keys(CameraKey* keys, const CaptionScript* script) {
  const uint32_t l1 = caption_line_start(script, 1), l2 = caption_line_start(script, 2);
  const uint32_t l3 = caption_line_start(script, 3), l4 = caption_line_start(script, 4);
  const CameraKey course[SCENE2_KEYS] = {
      {0, 320, 222, 1500, 0, EASE_SPLINE},       {245 + l1, 318, 230, 760, -6, EASE_SPLINE},
      {305 + l2, 360, 250, 300, 8, EASE_SPLINE}, {245 + l3, 470, 270, 112, 14, EASE_SPLINE},
      {225 + l4, 348, 266, 132, 0, EASE_SPLINE}, {545 + l4, 328, 262, 142, 0, EASE_HOLD},
  };
  std::memcpy(keys, course, sizeof(course));
}

}  // namespace

void fill_ellipse24(int32_t cx, int32_t cy, int32_t rx, int32_t ry, uint8_t colour) {
  Point vertices[24];
  for (int k = 0; k < 24; k++) {
    int32_t angle = 1024 * k / 24;
    vertices[k].x = cx + cos1024(angle) * rx / 256;
    vertices[k].y = cy + sin1024(angle) * ry / 256;
  }
  fill_polygon(vertices, 24, colour);
}

void draw_probe_stars(int32_t x, int32_t y) {
  draw_hash_stars(0, 0, x, y, SCREEN_WIDTH, SCREEN_HEIGHT, STAR_COUNT, STAR_FIRST, STAR_COLOURS, STAR_SALT);
}

void draw_probe_with_glows(int32_t x, int32_t y) {
  const int32_t cx = x + PROBE_BASE_X, cy = y + PROBE_BASE_Y;
  draw_probe(cx, cy, PROBE_SCALE, SILHOUETTE, 1);
  draw_probe(cx, cy, PROBE_SCALE, OUTLINE, 0);
  // One glow on each side of the body, rings shrinking inwards, each over the one before.
  static const int32_t sides[2] = {-92, 92};
  for (int32_t side : sides) {
    int32_t gx, gy;
    scale_point(cx, cy, PROBE_SCALE, side, 628, &gx, &gy);
    for (int k = 0; k < GLOW_RINGS; k++)
      fill_ellipse24(gx, gy, (400 - 25 * k) / 16 + 1, (640 - 40 * k) / 16 + 1, uint8_t(GLOW_FIRST + k));
  }
}

void draw_probe_outline_layer(int32_t x, int32_t y) {
  draw_probe(x + PROBE_BASE_X, y + PROBE_BASE_Y, PROBE_SCALE, OUTLINE_COPY, 0);
  draw_probe(x + PROBE_BASE_X + 1, y + PROBE_BASE_Y, PROBE_SCALE, OUTLINE_COPY, 0);
}

int32_t scene2_breath_envelope(uint32_t b) {
  if (b < BREATH_IN_MS) return sin1024(int32_t(b * 256 / BREATH_IN_MS));
  return cos1024(int32_t((256 * b - 256 * BREATH_IN_MS) / BREATH_OUT_MS));
}

void scene2_glow_colours(uint8_t* palette, int32_t f) {
  for (int i = 0; i < GLOW_RINGS; i++) {
    int32_t g = 48 * i + 3 * f - 512;
    if (g < 0) g = 0;
    if (g > 256) g = 256;
    int32_t h = g * (160 + 6 * i) / 256;
    palette_colour(palette, GLOW_FIRST + i, h * 57 / 256 + 6, h * 24 / 256 + 3, h * 30 / 256 + 8);
  }
}

uint32_t scene2_breath_clock(uint32_t elapsed) {
  const SampleId id = scene2.breath.id;
  const uint32_t ms = id >= 0 && sound_is_playing(id) ? sound_get_position_ms(id) : scene_ms(elapsed);
  return ms % SCENE2_BREATH_MS;
}

void scene2_begin() {
  scene_open(45265);
  scene_timeline(&scene2.script, TIMELINE, TIMELINE_LINES);
  scene_loop_load(&scene2.breath, "audios\\souffle.wav");

  uint8_t* p = scene2.base_palette;
  std::memset(p, 0, sizeof(scene2.base_palette));
  palette_gradient(p, STAR_FIRST, STAR_COLOURS, 6, 7, 12, 40, 42, 50);
  palette_colour(p, SILHOUETTE, 3, 5, 10);
  palette_colour(p, OUTLINE, 16, 22, 34);
  palette_colour(p, OUTLINE_COPY, 34, 40, 52);

  scene2.stars_created =
      scene_texture(&scene2.stars, SCREEN_WIDTH, SCREEN_HEIGHT, draw_probe_stars, TEXTURE_WRAP_REPEAT, 0);
  scene2.probe_created = scene_texture(&scene2.probe, TEXTURE_WIDTH, TEXTURE_HEIGHT, draw_probe_with_glows,
                                       TEXTURE_WRAP_BORDER, 0);
  if (scene2.probe_created) texture_build_coverage(&scene2.probe, 0);
  scene2.outline_created = scene_texture(&scene2.outline, TEXTURE_WIDTH, TEXTURE_HEIGHT,
                                         draw_probe_outline_layer, TEXTURE_WRAP_BORDER, 0);
  if (scene2.outline_created) texture_build_coverage(&scene2.outline, 0);

  clear_screen(0);
  camera_init(&scene2.camera);
  camera_set_pivot(&scene2.camera, 320, 250);
  fill_keys(scene2.keys, &scene2.script);

  scene2.breath.started = 0;
  scene2.breath.fading = 0;
  scene2.snapshot_taken = 0;
  set_scene_palette(p, 256, 0);
}

void scene2_frame(uint32_t elapsed, uint32_t phase, uint32_t permille) {
  scene_loop_frame(&scene2.breath, phase, BREATH_VOLUME, BREATH_FADE_IN_MS, BREATH_FADE_OUT_MS);
  scene2_glow_colours(scene2.base_palette, scene2_breath_envelope(scene2_breath_clock(elapsed)));

  Camera* camera = &scene2.camera;
  track_sample(camera, scene2.keys, SCENE2_KEYS, elapsed);
  clear_screen(0);
  if (scene2.probe_created) draw_texture_rotozoom(camera, &scene2.probe, PROBE_PARALLAX, 0);
  if (scene2.stars_created) draw_texture_under(camera, &scene2.stars, STAR_PARALLAX);
  if (scene2.outline_created) draw_texture_rotozoom(camera, &scene2.outline, OUTLINE_PARALLAX, 0);
  scene_subtitle(&scene2.script, elapsed, SCENE2_CAPTION_ORIGIN);

  scene_show(scene2.base_palette, 256, phase, permille);
  if (elapsed >= caption_line_start(&scene2.script, 3) + SNAPSHOT_AFTER_L3)
    scene_snapshot_once(&scene2.snapshot_taken, SNAPSHOT_SLOT);
}

void scene2_end() {
  scene_loop_release(&scene2.breath);
  if (scene2.stars_created) texture_free(&scene2.stars);
  if (scene2.probe_created) texture_free(&scene2.probe);
  if (scene2.outline_created) texture_free(&scene2.outline);
  scene2.stars_created = scene2.probe_created = scene2.outline_created = 0;
}

// Scene 2 in the sequence (21.20 s): duration, fade-in, fade-out and frame step in ticks; its
// steps; its title (the page's scene list); its stills (elapsed ticks of its pictures in docs/scenes.png).
extern const SceneDefinition scene2_definition = {
    .timing = {1484, 105, 126, 2},
    .steps = {scene2_begin, scene2_frame, scene2_end},
    .title = "La sonde respire",
    .stills = {122, 710, 1004, 1298},
    .still_count = 4,
};

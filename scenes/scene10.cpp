// Scene 10, NOUS and AUTRES (see scene10.h). The word's points are cut once from the glyph
// sheet; each frame places them, the sprites and the stars from hash32 at the frame's scale,
// turns the finished picture through a copy of the frame, and slides the cloud's colours from
// cool to warm as it swells. The blank caption script is the timeline from 3 s on.
// Leans on the scene kit, the drawing primitives, the file font, images, the camera and
// textures, the star fields and the palette.
#include "scenes/scene10.h"

#include <cmath>
#include <cstring>

#include "core/present.h"
#include "scenes/scene_protocol.h"
#include "scenes/sprite_sheet.h"
#include "engine/numeric.h"
#include "engine/procedural.h"
#include "gfx/draw.h"
#include "gfx/font.h"
#include "gfx/palette.h"
#include "math/show_math.h"

Scene10State scene10;

namespace {

constexpr uint32_t SEED = 58530;
constexpr uint32_t CAPTION_ORIGIN = 210;
constexpr int TIMELINE[] = {81, 44, 30, 32, 96, 49};
constexpr int TIMELINE_LINES = 6;

constexpr uint8_t CLOUD = 16;        // 16..31, the cloud's colours
constexpr uint8_t STARS = 32;        // 32..35
constexpr uint8_t LABEL = 36;        // "AUTRES"
constexpr uint8_t CENTRE_STAR = 37;  // the star born in the centre
constexpr uint8_t STREAKS = 38;      // 38..41

constexpr int32_t MAX_SCALE = 102400;
constexpr uint32_t SPRITE_SALT = 1697;
constexpr uint32_t POINT_SALT = 1285;
constexpr int SPRITES = 10;
constexpr uint32_t LABEL_FADE_TICKS = 120;

// The show's glyph sheet: 32 x 32 cells of codes 32..91 in 10 columns, 127 transparent.
BitmapFont file_font() { return BitmapFont{"font2\\font.raw", 320, 192, 32, 32, 10, 32, 91, 127, nullptr}; }

void build_palettes(Scene10State* s) {
  palette_gradient(s->cool, 16, 16, 30, 44, 63, 60, 63, 63);
  palette_gradient(s->warm, 16, 16, 40, 4, 2, 63, 30, 12);
  palette_gradient(s->palette, 16, 16, 30, 44, 63, 60, 63, 63);
  palette_gradient(s->palette, 32, 4, 6, 6, 10, 30, 30, 36);
  palette_colour(s->palette, LABEL, 56, 56, 60);
  palette_colour(s->palette, CENTRE_STAR, 63, 56, 30);
  palette_gradient(s->palette, 38, 4, 10, 12, 18, 34, 38, 46);
}

void draw_sprites(const Image* sheet, int32_t p) {
  for (int i = 0; i < SPRITES; i++) {
    uint32_t h = hash32(uint32_t(i), SPRITE_SALT);
    int32_t sx = int32_t(h % 300) - 150;
    int32_t sy = int32_t((h >> 10) % 180) - 90;
    if (sy > -50 && sy < 50) sy += sy < 0 ? -50 : 50;  // keep the word's band clear
    scene_draw_cell(sheet, SHEET_EARTH + int((h >> 20) & 3), p * sx / 256 + 144, p * sy / 256 + 84);
  }
}

// The points scatter in proportion to the growth q = p - 256: crisp at 1:1.
void draw_cloud(const Scene10State* s, int32_t p) {
  int32_t q = p - 256;
  for (int j = 0; j < s->point_count; j++) {
    uint32_t h = hash32(uint32_t(j), POINT_SALT);
    int32_t x = s->point_x[j] + (int32_t(h % 61) - 30) * q / 2048;
    int32_t y = s->point_y[j] + (int32_t((h >> 8) % 61) - 30) * q / 2048;
    int32_t px = p * x / 256 + 160, py = p * y / 256 + 100;
    uint8_t colour = uint8_t(CLOUD + ((h >> 16) & 15));
    put_pixel(px, py, colour);
    put_pixel(px + 1, py, colour);
  }
}

}  // namespace

int32_t nous_scale(uint32_t c) {
  double p = std::trunc(256.0 * math_exp(0.11 * c / 70.0));
  return p > MAX_SCALE ? MAX_SCALE : int32_t(p);
}

int build_nous_cloud(int16_t* xs, int16_t* ys, int capacity) {
  BitmapFont font = file_font();
  if (bitmapfont_load(&font) != 1) return 0;
  clear_screen(0);
  draw_bitmap_text_tinted(&font, "NOUS", 0, 0, 1);
  int count = 0;
  // Half of the word's pixels in a checkerboard, centred and enlarged 1.5 times.
  for (int r = 0; r < 32; r++)
    for (int k = 0; k < 128; k++)
      if (back_buffer[r * SCREEN_WIDTH + k] && (r + k) % 2 == 0 && count < capacity) {
        xs[count] = int16_t((3 * k - 192) / 2);
        ys[count] = int16_t((3 * r - 48) / 2);
        count++;
      }
  bitmapfont_free(&font);
  clear_screen(0);
  return count;
}

void scene10_begin() {
  scene_open(SEED);
  scene_timeline(&scene10.script, TIMELINE, TIMELINE_LINES);
  scene_loop_load(&scene10.ambience, "audios\\espace.wav");
  scene10.chime = sound_load("audios\\cristal.wav");
  std::memset(scene10.palette, 0, PALETTE_BYTES);
  std::memset(scene10.cool, 0, PALETTE_BYTES);
  std::memset(scene10.warm, 0, PALETTE_BYTES);
  scene10.sheet_loaded = scene_load_sprite_sheet(&scene10.sheet, scene10.palette);
  scene10.point_count = build_nous_cloud(scene10.point_x, scene10.point_y, SCENE10_MAX_POINTS);
  build_palettes(&scene10);
  scene_frame_copy_open(&scene10.frame_copy, TEXTURE_WRAP_BORDER);
  camera_init(&scene10.camera);
  scene10.line_cue = 0;
  scene10.snapshot_taken = 0;
  set_scene_palette(scene10.palette, 256, 0);
}

void scene10_frame(uint32_t elapsed, uint32_t phase, uint32_t permille) {
  scene_loop_frame(&scene10.ambience, phase, 200, 2500, 2500);
  SceneCaptionTime ct = scene_caption_time(&scene10.script, elapsed, CAPTION_ORIGIN, -1);
  const int line = ct.line;
  if (line >= 0 && line != scene10.line_cue - 1 && line < scene10.script.count) {
    scene10.line_cue = line + 1;
    if (line == 0 || line == 2 || line == 5) scene_play(scene10.chime);
  }
  const int32_t p = nous_scale(ct.t);

  clear_screen(0);
  draw_hash_stars(0, 0, 0, 0, 320, 200, 120, STARS, 4, 2529);
  if (scene10.sheet_loaded) draw_sprites(&scene10.sheet, p);
  draw_cloud(&scene10, p);
  if (line >= 2) {
    uint32_t s = ct.t - caption_line_start(&scene10.script, 2);
    int radius = s >= 40 ? 4 : int(s / 10);
    if (radius > 0) fill_circle(160, 100, radius, CENTRE_STAR);
  }
  if (line == 4) draw_streak_stars(elapsed, 90, 0, 199, 400, 220, STREAKS, 4, STREAKS, 4, 119);
  camera_set_view(&scene10.camera, 160, 100, 256, int32_t(elapsed / 6));
  scene_frame_copy_redraw(&scene10.frame_copy, &scene10.camera);
  const int32_t label_s = int32_t(ct.t - caption_line_start(&scene10.script, 1));
  if (line == 1) draw_text(2 * label_s + 200, 40 - label_s / 6, "AUTRES", LABEL, text_style_small);
  scene_subtitle(&scene10.script, elapsed, CAPTION_ORIGIN);

  float t = float(p - 256) / 3072.0f;
  if (t > 1.0f) t = 1.0f;
  blend_palettes(scene10.blend, scene10.cool, scene10.warm, t);
  std::memcpy(scene10.palette + CLOUD * 3, scene10.blend + CLOUD * 3, 16 * 3);
  if (line == 1) {
    int v = label_s < int32_t(LABEL_FADE_TICKS) ? 60 - label_s / 2 : 0;
    palette_colour(scene10.palette, LABEL, v, v, v);
  }
  scene_show(scene10.palette, 256, phase, permille);
  if (line == 1) scene_snapshot_once(&scene10.snapshot_taken, 9);
}

void scene10_end() {
  scene_loop_release(&scene10.ambience);
  if (scene10.chime >= 0) sound_free(scene10.chime);
  scene10.chime = -1;
  if (scene10.sheet_loaded) image_free(&scene10.sheet);
  scene10.sheet_loaded = 0;
  scene_frame_copy_close(&scene10.frame_copy);
}

// Scene 10 in the sequence (27.46 s): duration, fade-in, fade-out and frame step in ticks; its
// steps; its title (the page's scene list); its stills (elapsed ticks of its pictures in docs/scenes.png: the
// word among the sprites, "AUTRES" leaving, the burst of streaks round the centre star, the warm scattered
// cloud).
extern const SceneDefinition scene10_definition = {
    .timing = {1922, 105, 175, 2},
    .steps = {scene10_begin, scene10_frame, scene10_end},
    .title = "NOUS et AUTRES",
    .stills = {200, 570, 1100, 1700},
    .still_count = 4,
};

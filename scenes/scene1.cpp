// Scene 1, the termination shock: blue streaks race right on black; from 4.5 s a dark red front
// eases in from the right and settles at x 214, and the particles past it crawl, orange and
// bobbing; at 7.5 s the impact (its sound, a white flash, a 1.6 s shake of the whole frame, the
// word "CHOC" magnified in the upper band, cooling over 3.5 s); from 9.3 s "TERMINAL" typed in
// green with a click per letter and a blinking block cursor. Wind throughout, fade at the end.
// Leans on the scene kit, the streak field, the camera and texture drawers, the palette, the
// fonts and the sample interface.
#include "scenes/scene1.h"

#include <cstring>

#include "core/present.h"
#include "scenes/scene_services.h"
#include "scenes/scene_protocol.h"
#include "engine/numeric.h"
#include "engine/procedural.h"
#include "gfx/draw.h"
#include "gfx/font.h"

Scene1State scene1;

namespace {

constexpr uint32_t SEED = 803008;
constexpr uint32_t WIND_MS = 1000;
constexpr uint32_t FRONT_MS = 4500;
constexpr uint32_t IMPACT_MS = 7500;
constexpr uint32_t SHAKE_END_MS = 9100;
constexpr uint32_t TYPING_MS = 9300;
constexpr uint32_t SNAPSHOT_MS = 11500;
constexpr uint32_t WIND_OUT_MS = 12500;
constexpr uint32_t COOLING_MS = 3500;
constexpr uint32_t FLASH_MS = 1300;
constexpr uint32_t FADE_IN_END_MS = 2500;

constexpr uint8_t STREAK = 16;
constexpr uint8_t DOT = 24;
constexpr uint8_t FRONT = 32;
constexpr uint8_t SHADOW = 1;
constexpr uint8_t LETTER = 48;
constexpr int LETTER_SHADES = 15;  // 48..63

constexpr int WORD_WIDTH = 160;
constexpr int WORD_HEIGHT = 40;
const char TYPED[] = "TERMINAL";
constexpr uint32_t TYPED_LETTERS = 8;

}  // namespace

int32_t shock_x_at(uint32_t t_ms) {
  if (t_ms < FRONT_MS) return 340;
  if (t_ms < IMPACT_MS) {
    int32_t q = int32_t((256 * t_ms - 1152000) / 3000);
    int32_t s = 256 - q;
    int32_t e = 256 - s * s / 256;
    return 340 - e * 126 / 256;
  }
  return 214 + sin1024(int32_t(t_ms / 3)) / 120;
}

int scene1_front_stretches(StreakStretch out[SCENE1_TICKS]) {
  int n = 0;
  for (uint32_t tick = 0; tick < SCENE1_TICKS; tick++) {
    int32_t x = shock_x_at(scene_ms(tick));
    if (n > 0 && out[n - 1].front == x) continue;
    out[n++] = {tick, x};
  }
  return n;
}

void draw_choc_word(int32_t x, int32_t y) {
  draw_text(x + 49, y + 13, "CHOC", SHADOW, text_style_large);
  draw_text(x + 48, y + 12, "CHOC", LETTER, text_style_large);
}

void shade_word_rows() {
  Texture& word = scene1.word_texture;
  int first = word.height, last = -1;
  for (int r = 0; r < word.height; r++) {
    const uint8_t* row = word.pixels + r * word.width;
    for (int c = 0; c < word.width; c++) {
      if (row[c] != LETTER) continue;
      if (r < first) first = r;
      if (r > last) last = r;
    }
  }
  if (last <= first) return;  // no letters, or all on one row: nothing to grade
  for (int r = first; r <= last; r++) {
    uint8_t* row = word.pixels + r * word.width;
    uint8_t shade = uint8_t(LETTER + LETTER_SHADES * (r - first) / (last - first));
    for (int c = 0; c < word.width; c++)
      if (row[c] == LETTER) row[c] = shade;
  }
}

void scene1_begin() {
  Scene1State& s = scene1;
  scene_open(SEED);
  scene_loop_load(&s.wind, "audios\\vent.wav");
  s.impact = sound_load("audios\\choc.wav");

  std::memset(s.base_palette, 0, PALETTE_BYTES);
  palette_gradient(s.base_palette, STREAK, 8, 8, 16, 34, 44, 54, 63);
  palette_gradient(s.base_palette, DOT, 8, 34, 6, 2, 63, 34, 8);
  palette_colour(s.base_palette, FRONT, 22, 8, 4);
  copy_palette(s.hot_palette, s.base_palette);
  copy_palette(s.cool_palette, s.base_palette);
  palette_gradient(s.hot_palette, LETTER, 16, 63, 50, 30, 63, 63, 63);
  palette_gradient(s.cool_palette, LETTER, 16, 63, 44, 12, 26, 3, 0);
  std::memset(s.white_palette, 63, PALETTE_BYTES);

  scene_frame_copy_open(&s.frame_copy, TEXTURE_WRAP_CLAMP);
  camera_init(&s.shake_camera);
  s.front_stretch_count = scene1_front_stretches(s.front_stretches);

  s.word_texture = Texture{};
  s.word_created =
      scene_texture(&s.word_texture, WORD_WIDTH, WORD_HEIGHT, draw_choc_word, TEXTURE_WRAP_BORDER, 0);
  if (s.word_created) shade_word_rows();
  camera_init(&s.word_camera);
  camera_set_clip(&s.word_camera, 0, 34, 320, 80);
  // The word texture's middle on the middle of the band, four times magnified.
  camera_set_view(&s.word_camera, WORD_WIDTH / 2, WORD_HEIGHT / 2, 1024, 0);

  clear_screen(0);
  s.snapshot_taken = 0;
  s.letters_shown = 0;
  s.impact_happened = 0;
  set_scene_palette(s.base_palette, 256, 0);
}

namespace {

// The dotted front line, waving a little down its length.
void draw_front(int32_t x, uint32_t t_ms) {
  int32_t p = int32_t(t_ms / 4);
  for (int y = 0; y < SCREEN_HEIGHT; y += 2) {
    int32_t w = sin1024(p) / 96;
    put_pixel(x + w, y, FRONT);
    put_pixel(x + w + 1, y + 1, FRONT);
    p += 18;
  }
}

// "TERMINAL" typed one letter every 1000/7 ms in its black box, then the blinking cursor.
void draw_typed_word(uint32_t elapsed, uint32_t t_ms) {
  uint32_t n = (t_ms - TYPING_MS) * 7 / 1000 + 1;
  if (n > TYPED_LETTERS) n = TYPED_LETTERS;
  if (int(n) > scene1.letters_shown) {  // frames may be skipped: one click per new count
    scene1.letters_shown = int(n);
    play_key_click();
  }
  fill_rect(94, 122, 242, 141, 0);
  for (uint32_t i = 0; i < n; i++)
    draw_char(96 + 16 * int(i), 124, uint8_t(TYPED[i]), PALETTE_UI_TERMINAL_TYPING, text_style_large);
  if (n < TYPED_LETTERS || (elapsed / 25) % 2 == 0)
    fill_rect(98 + 16 * int(n), 126, 109 + 16 * int(n), 139, PALETTE_UI_CURSOR);
}

}  // namespace

void scene1_frame(uint32_t elapsed, uint32_t phase, uint32_t permille) {
  Scene1State& s = scene1;
  const uint32_t t_ms = scene_ms(elapsed);

  if (t_ms >= WIND_MS) scene_loop_start(&s.wind, 200, 2500);
  if (t_ms >= IMPACT_MS && scene_cue(&s.impact_happened)) {
    scene_play(s.impact);
    if (s.wind.id >= 0) sound_fade_to(s.wind.id, 110, 1500);
  }
  if (t_ms >= WIND_OUT_MS) scene_loop_fade_out(&s.wind, 2400);

  const int32_t shock_x = shock_x_at(t_ms);
  clear_screen(0);
  if (shock_x < SCREEN_WIDTH) draw_front(shock_x, t_ms);
  // The particles carry on where they are when the front (and so the field's period) moves.
  draw_streak_stars_moving(elapsed, 280, 0, 199, s.front_stretches, s.front_stretch_count, 260, STREAK, 8,
                           DOT, 8, 20650);

  if (s.impact_happened) {
    if (s.word_created) draw_texture_rotozoom(&s.word_camera, &s.word_texture, 256, 0);
    if (t_ms >= TYPING_MS) draw_typed_word(elapsed, t_ms);
    if (t_ms < SHAKE_END_MS) {
      // Magnified and shaken, both dying away linearly; the clamped edges fill what it uncovers.
      int32_t h = int32_t(SHAKE_END_MS - t_ms);
      camera_set_view(&s.shake_camera, 160, 100, 256 + h * 24 / 1600, 0);
      camera_set_shake(&s.shake_camera, h * 12 / 1600, h * 10 / 1600);
      camera_set_time(&s.shake_camera, elapsed);
      scene_frame_copy_redraw(&s.frame_copy, &s.shake_camera);
    }
  }

  if (!s.impact_happened) {
    copy_palette(s.work_palette, s.base_palette);
  } else {
    uint32_t d = t_ms - IMPACT_MS;
    float m = d < COOLING_MS ? float(d) / float(COOLING_MS) : 1.0f;
    blend_palettes(s.work_palette, s.hot_palette, s.cool_palette, m);
    if (d < FLASH_MS) {
      double w = 1.0 - d / double(FLASH_MS);
      blend_palettes(s.work_palette, s.work_palette, s.white_palette, float(w * w));
    }
  }

  uint32_t f = 256;
  if (t_ms < WIND_MS)
    f = 0;
  else if (t_ms < FADE_IN_END_MS)
    f = 256 * (t_ms - WIND_MS) / 1500;
  if (phase == 2) f = f * uint32_t(fade_level(2, permille)) / 256;
  set_scene_palette(s.work_palette, 256, int(f));
  present_frame();

  if (t_ms >= SNAPSHOT_MS) scene_snapshot_once(&s.snapshot_taken, 0);
}

void scene1_end() {
  Scene1State& s = scene1;
  scene_loop_release(&s.wind);
  scene_release(&s.impact);
  if (s.word_created) {
    texture_free(&s.word_texture);
    s.word_created = 0;
  }
  scene_frame_copy_close(&s.frame_copy);
}

// Scene 1 in the sequence (15.00 s): duration, fade-in, fade-out and frame step in ticks; its
// steps; its title (the page's scene list); its stills (elapsed ticks of its pictures in docs/scenes.png).
extern const SceneDefinition scene1_definition = {
    .timing = {SCENE1_TICKS, 0, 105, 1},
    .steps = {scene1_begin, scene1_frame, scene1_end},
    .title = "Le choc terminal",
    .stills = {300, 500, 560, 760},
    .still_count = 4,
};

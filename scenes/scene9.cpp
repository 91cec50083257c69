// Scene 9, the voyage map. The strip map is drawn once into a clamped texture; each frame the
// follow camera chases the probe over it, the probe sprite is placed at its projected point,
// and the crossing lines, the status bar and the caption panel go on top. The caption's first
// two lines are typed in the panel; from the third on it is drawn before the screen is cleared,
// so its text is wiped but its key clicks and its line clock go on.
// Leans on the scene kit, the engine's camera, textures and helpers, the drawing primitives,
// the fonts, the captions and the sample interface.
#include "scenes/scene9.h"

#include <cstdio>
#include <cstring>

#include "core/present.h"
#include "scenes/scene_services.h"
#include "scenes/scene_protocol.h"
#include "scenes/sprite_sheet.h"
#include "engine/numeric.h"
#include "engine/procedural.h"
#include "gfx/draw.h"
#include "gfx/font.h"
#include "gfx/palette.h"

Scene9State scene9;
const char SCENE9_CAPTION[] =
    "Journal de bord : la sonde file vers la nuit...|"
    "Saturne, Neptune puis Pluton : les planètes s'effacent derrière moi.|"
    "Mon signal met des heures pour rejoindre la Terre.|"
    "Vers quatre-vingt-quatorze unités, le vent solaire va se briser.|"
    "Au-delà du choc terminal commence le milieu interstellaire, froid, immense et si silencieux.|"
    "Je continue, petite lumière muette, et je porte la voix de ceux qui m'ont lancée.";

namespace {

constexpr uint8_t BLOB_COLOUR = 16;       // 16..19
constexpr uint8_t HIGHLIGHT_COLOUR = 20;  // 20..23
constexpr uint8_t STAR_COLOUR = 24;       // 24..27
constexpr uint8_t WAVE_COLOUR = 28;       // 28 even lines, 29 odd
constexpr uint8_t PLANET_COLOUR = 30;
constexpr uint8_t NAME_COLOUR = 31;
constexpr uint8_t DUST_COLOUR = 32;  // 32..35
constexpr uint8_t SHOCK_COLOUR = 35;
constexpr uint8_t BAND_COLOUR = 36;
constexpr uint8_t BAND_EDGE_COLOUR = 37;
constexpr uint8_t CROSSING_COLOUR = 38;

constexpr int DIM_LOW_FIRST = 40;    // dimmed 0..39
constexpr int DIM_SHEET_FIRST = 80;  // dimmed sprite sheet colours

constexpr int32_t IMPACT_DISTANCE = 940;  // tenths of UA: the termination shock
constexpr int32_t LINES_END_DISTANCE = 970;
constexpr uint32_t SIGNAL_START = 60;
constexpr uint32_t SIGNAL_GAP = 230;
constexpr int PANEL_LINES = 2;  // caption lines typed in the panel

// The terminal: 36 characters wide (lines wrap at 34), five rows, inside the panel.
constexpr int TERMINAL_X = 14, TERMINAL_Y = 141, TERMINAL_WIDTH = 36, TERMINAL_ROWS = 5;
constexpr int PANEL_X0 = 8, PANEL_Y0 = 137, PANEL_X1 = 307, PANEL_Y1 = 194;

void build_palette(uint8_t* p) {
  palette_gradient(p, 16, 4, 2, 1, 4, 5, 2, 9);
  palette_gradient(p, 20, 4, 3, 2, 7, 8, 4, 14);
  palette_gradient(p, 24, 4, 14, 14, 20, 50, 50, 58);
  palette_colour(p, 28, 16, 4, 12);
  palette_colour(p, 29, 10, 5, 18);
  palette_colour(p, PLANET_COLOUR, 20, 30, 40);
  palette_colour(p, NAME_COLOUR, 40, 48, 56);
  palette_gradient(p, 32, 4, 30, 8, 2, 63, 44, 14);
  palette_colour(p, BAND_COLOUR, 14, 24, 60);
  palette_colour(p, BAND_EDGE_COLOUR, 34, 44, 63);
  palette_colour(p, CROSSING_COLOUR, 63, 60, 54);
}

void caption_terminal(uint32_t t) {
  caption_draw(&scene9.script, t, 1, TERMINAL_X, TERMINAL_Y, TERMINAL_WIDTH, TERMINAL_ROWS);
}

// Dense horizontal lines after the impact, spreading from 2 to 9 pixels apart by 97.0 UA.
void draw_crossing_lines(int32_t distance) {
  const int32_t s = (distance - IMPACT_DISTANCE) / 4 + 2;
  for (int32_t y = 12; y < 200; y += s) draw_line(0, y, 319, y, CROSSING_COLOUR);
}

void draw_status_bar(int32_t distance) {
  char text[SCENE9_STATUS_BYTES];
  voyage_status_text(distance, text);
  fill_rect(0, 0, 319, 10, PALETTE_UI_LABEL_FILL);
  draw_text((320 - 8 * int(std::strlen(text))) / 2, 2, text, PALETTE_UI_TERMINAL_TYPING, text_style_rom);
}

}  // namespace

void dim_colour(uint8_t out[3], const uint8_t in[3]) {
  out[0] = uint8_t((140 * in[0] + 232) >> 8);
  out[1] = uint8_t((140 * in[1] + 2320) >> 8);
  out[2] = uint8_t((140 * in[2] + 928) >> 8);
}

void build_dim_table() {
  uint8_t* p = scene9.base_palette;
  for (int i = 0; i < 256; i++) scene9.dim_table[i] = uint8_t(i);
  for (int i = 0; i < DIM_LOW_FIRST; i++) {
    dim_colour(p + (DIM_LOW_FIRST + i) * 3, p + i * 3);
    scene9.dim_table[i] = uint8_t(DIM_LOW_FIRST + i);
  }
  for (int i = SHEET_FIRST_COLOUR; i <= SHEET_LAST_COLOUR; i++) {
    const int to = DIM_SHEET_FIRST + i - SHEET_FIRST_COLOUR;
    dim_colour(p + to * 3, p + i * 3);
    scene9.dim_table[i] = uint8_t(to);
  }
}

void dim_rect(int x0, int y0, int x1, int y1) {
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 > SCREEN_WIDTH - 1) x1 = SCREEN_WIDTH - 1;
  if (y1 > SCREEN_HEIGHT - 1) y1 = SCREEN_HEIGHT - 1;
  for (int y = y0; y <= y1; y++) {
    uint8_t* row = back_buffer + y * SCREEN_WIDTH;
    for (int x = x0; x <= x1; x++) row[x] = scene9.dim_table[row[x]];
  }
}

int32_t voyage_position(uint32_t t, uint32_t duration) {
  uint32_t c = t * 1000 / duration;
  if (c > 1000) c = 1000;
  if (c >= 150) return int32_t((c - 75) * 2350 / 925 + 150);
  // The quadratic start meets the steady part at c = 150 in place and in speed (c * c / 300 and
  // c - 75 agree there, and so do their slopes) only on the same scale: with 2350 / 1000 here the
  // probe would jump 17 pixels forward at 15 % of the scene.
  return int32_t((c * c / 300) * 2350 / 925 + 150);
}

int32_t voyage_distance(int32_t x) {
  const int32_t d = (x - 184) * 10 / 18;
  return d < 0 ? 0 : d;
}

void voyage_status_text(int32_t distance, char out[SCENE9_STATUS_BYTES]) {
  const unsigned long s = (unsigned long)distance * 499 / 10;  // 499 s of radio delay per UA
  std::snprintf(out, SCENE9_STATUS_BYTES, "DIST %3d,%d UA   SIGNAL %2luH%02luMIN", int(distance / 10),
                int(distance % 10), s / 3600, (s / 60) % 60);
}

void draw_distance_marker(int32_t ox, int32_t oy, int32_t ua, const char* name, uint8_t colour) {
  const int32_t x = 18 * ua + 200;
  for (int32_t i = 0; i < 60; i++) put_pixel(ox + x, oy + 4 * i, colour);
  draw_text(ox + x + 4, oy + 70, name, NAME_COLOUR, text_style_small);
  char label[16];
  std::snprintf(label, sizeof label, "%d UA", int(ua));
  draw_text(ox + x + 4, oy + 80, label, colour, text_style_small);
}

void draw_voyage_map(int32_t ox, int32_t oy) {
  for (uint32_t i = 0; i < 700; i++) {
    const uint32_t h = hash32(i, 20144);
    const int32_t cx = ox + int32_t(h % 2560), cy = oy + int32_t((h >> 12) % 240);
    const int32_t r = int32_t((h >> 22) & 15) + 4;
    fill_circle(cx, cy, r, uint8_t(BLOB_COLOUR + ((h >> 4) & 3)));
    fill_circle(cx + r / 4, cy - r / 4, r / 2, uint8_t(HIGHLIGHT_COLOUR + ((h >> 6) & 3)));
  }
  for (int32_t i = 0; i < 7; i++) {
    const uint32_t h = hash32(uint32_t(i), 3857);
    const int32_t base = int32_t(h % 200) + 20;
    const int32_t amplitude = 10 + 3 * i;
    int32_t px = 0, py = base;
    for (int32_t x = 8; x <= 2560; x += 8) {
      const int32_t e = (8 * i + 16) * (x / 8);
      const int32_t y = base + amplitude * sin1024(int32_t(h >> 8) + e / 3) / 256;
      draw_line(ox + px, oy + py, ox + x, oy + y, uint8_t(WAVE_COLOUR + (i & 1)));
      px = x, py = y;
    }
  }
  draw_hash_stars(0, 0, ox, oy, 2560, 240, 700, STAR_COLOUR, 4, 22440);
  for (uint32_t i = 0; i < 900; i++) {
    const uint32_t h = hash32(i, 2021);
    put_pixel(ox + 1852 + int32_t(((h % 80) * ((h >> 8) % 80)) / 80), oy + int32_t((h >> 16) % 240),
              uint8_t(DUST_COLOUR + ((h >> 26) & 3)));
  }
  for (int32_t y = 0; y < 240; y++) {
    const int32_t w = sin1024(12 * y) / 40;
    draw_line(ox + 2378 + w, oy + y, ox + 2381 + w, oy + y, BAND_COLOUR);
    put_pixel(ox + 2384 + w, oy + y, BAND_EDGE_COLOUR);
  }
  draw_distance_marker(ox, oy, 10, "SATURNE", PLANET_COLOUR);
  draw_distance_marker(ox, oy, 30, "NEPTUNE", PLANET_COLOUR);
  draw_distance_marker(ox, oy, 40, "PLUTON", PLANET_COLOUR);
  draw_distance_marker(ox, oy, 94, "CHOC TERMINAL", SHOCK_COLOUR);
  draw_text(ox + SCENE9_MEDIUM_LABEL_X, oy + SCENE9_MEDIUM_LABEL_Y, "MILIEU INTERSTELLAIRE", NAME_COLOUR,
            text_style_small);
  if (scene9.sheet_loaded) {
    for (int i = 0; i < 3; i++)
      scene_draw_cell(&scene9.sheet, i % 2 ? SHEET_FAR_PROBE_2 : SHEET_FAR_PROBE_1,
                      ox + SCENE9_FAR_PROBE_X + 64 * i, oy + 60 + 52 * i);
  }
}

void scene9_begin() {
  scene_open(10594018);
  caption_prepare(&scene9.script, SCENE9_CAPTION);
  scene_loop_load(&scene9.ambience, "audios\\espace.wav");
  scene9.signal = sound_load("audios\\sonde.wav");
  scene9.impact = sound_load("audios\\choc.wav");
  std::memset(scene9.base_palette, 0, sizeof scene9.base_palette);
  scene9.sheet_loaded = scene_load_sprite_sheet(&scene9.sheet, scene9.base_palette);
  build_palette(scene9.base_palette);
  build_dim_table();
  scene9.map_created =
      scene_texture(&scene9.map, SCENE9_MAP_WIDTH, SCENE9_MAP_HEIGHT, draw_voyage_map, TEXTURE_WRAP_CLAMP, 0);
  clear_screen(0);
  camera_init(&scene9.camera);
  camera_set_clip(&scene9.camera, 0, 0, 320, 200);
  camera_set_follow(&scene9.camera, 90, 40, 12);
  scene9.snapshot_taken = 0;
  scene9.impact_played = 0;
  scene9.last_signal = 0;
  set_scene_palette(scene9.base_palette, 256, 0);
}

void scene9_frame(uint32_t elapsed, uint32_t phase, uint32_t permille) {
  scene_loop_frame(&scene9.ambience, phase, 150, 2500, 2000);
  const SceneCaptionTime caption = scene_caption_time(&scene9.script, elapsed, SCENE9_CAPTION_ORIGIN, 0);
  const int32_t x = voyage_position(elapsed, SCENE9_DURATION);
  const int32_t y = 104 + sin1024(int32_t(4 * elapsed)) / 50;  // a slow bob of 5 pixels
  const int32_t distance = voyage_distance(x);

  if (distance >= IMPACT_DISTANCE && scene_cue(&scene9.impact_played) && scene9.impact >= 0)
    sound_play_ex(scene9.impact, 0, 110);
  if (scene9.signal >= 0 && elapsed > SIGNAL_START && elapsed - scene9.last_signal > SIGNAL_GAP) {
    sound_play(scene9.signal);
    scene9.last_signal = elapsed;
  }
  // Past the panel's lines the caption still types, unseen: the clear below wipes it.
  if (elapsed >= SCENE9_CAPTION_ORIGIN && caption.line >= PANEL_LINES) caption_terminal(caption.t);

  clear_screen(0);
  Camera* camera = &scene9.camera;
  camera_follow(camera, x + 16, y + 16, elapsed);  // the middle of the sprite
  if (scene9.map_created) {
    camera_clamp_to_texture(camera, &scene9.map);
    draw_texture_rotozoom(camera, &scene9.map, 256, -1);
  }
  int32_t sx, sy;
  camera_project(camera, 256, x, y, &sx, &sy);
  if (scene9.sheet_loaded)
    scene_draw_cell(&scene9.sheet, (elapsed / 18) % 2 ? SHEET_PROBE_2 : SHEET_PROBE_1, sx, sy);
  if (scene9.impact_played && distance < LINES_END_DISTANCE) draw_crossing_lines(distance);
  draw_status_bar(distance);
  if (caption.line < PANEL_LINES) {
    dim_rect(PANEL_X0, PANEL_Y0, PANEL_X1, PANEL_Y1);
    draw_rect(PANEL_X0, PANEL_Y0, PANEL_X1, PANEL_Y1, PALETTE_UI_LABEL_FRAME);
    if (elapsed >= SCENE9_CAPTION_ORIGIN) caption_terminal(caption.t);
  }
  scene_show(scene9.base_palette, 256, phase, permille);
  if (caption.line == 4) scene_snapshot_once(&scene9.snapshot_taken, 8);
}

void scene9_end() {
  scene_loop_release(&scene9.ambience);
  scene_release(&scene9.signal);
  scene_release(&scene9.impact);
  if (scene9.map_created) texture_free(&scene9.map);
  if (scene9.sheet_loaded) image_free(&scene9.sheet);
  scene9.map_created = scene9.sheet_loaded = 0;
}

// Scene 9 in the sequence (31.67 s): duration, fade-in, fade-out and frame step in ticks; its
// steps; its title (the page's scene list); its stills (elapsed ticks of its pictures in docs/scenes.png).
extern const SceneDefinition scene9_definition = {
    .timing = {SCENE9_DURATION, 105, 140, 2},
    .steps = {scene9_begin, scene9_frame, scene9_end},
    .title = "La carte du voyage",
    .stills = {450, 1000, 1674, 2100},
    .still_count = 4,
};

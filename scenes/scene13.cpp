// Scene 13, the credits: three pages of 4.6 s on black with their own 0.3 s fades, drawn in
// the title font (rainbow letters turning through the colour wheel for the artist, white for
// the author), then the build date in the small font; a breath 0.6 s in.
// Leans on the scene kit, the scene services, the fonts, the palette and the sample interface.
#include "scenes/scene13.h"

#include "core/present.h"
#include "scenes/scene_services.h"
#include "scenes/scene_protocol.h"
#include "gfx/draw.h"
#include "gfx/palette.h"
#include "scenes/scene_kit.h"

#include <cstring>

CreditsState credits;
const char CREDITS_ARTIST[] = "\xC9RAVOLK";
const char CREDITS_AUTHOR[] = "PELMIRANDE";

namespace {

constexpr int RAINBOW_FIRST = 64;
constexpr int RAINBOW_COUNT = 160;
constexpr int WHITE = 224;
constexpr uint32_t PAGE_MS = 4600;
constexpr uint32_t FADE_MS = 300;
constexpr uint32_t BREATH_MS = 600;

}  // namespace

void format_build_date(const char* date, const char* time, char out[19]) {
  static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  int month = 13;
  for (int m = 0; m < 12; m++) {
    if (std::strncmp(date, months + 3 * m, 3) == 0) {
      month = m + 1;
      break;
    }
  }
  out[0] = date[4] == ' ' ? '0' : date[4];
  out[1] = date[5];
  out[2] = '/';
  out[3] = char('0' + month / 10);
  out[4] = char('0' + month % 10);
  out[5] = '/';
  std::memcpy(out + 6, date + 7, 4);
  std::memcpy(out + 10, " - ", 3);
  out[13] = time[0];
  out[14] = time[1];
  out[15] = ':';
  out[16] = time[3];
  out[17] = time[4];
  out[18] = 0;
}

namespace {

// The build's date and time as the build writes them ("Mmm dd yyyy", "hh:mm:ss"), unless a
// caller has given the credits another (a trace that must hold on any build date).
const char* shown_date = CREDITS_BUILD_DATE;
const char* shown_time = CREDITS_BUILD_TIME;

}  // namespace

void credits_set_date(const char* date, const char* time) {
  shown_date = date && time ? date : CREDITS_BUILD_DATE;
  shown_time = date && time ? time : CREDITS_BUILD_TIME;
}

void build_date_text() { format_build_date(shown_date, shown_time, credits.build_date); }

void credits_build_palette(uint8_t palette[768]) {
  std::memset(palette, 0, 768);
  for (int k = 0; k < RAINBOW_COUNT; k++) {
    int p = 384 * k / RAINBOW_COUNT;
    int s = p / 64, c = p % 64;
    uint8_t r, g, b;
    switch (s) {
      case 0:
        r = 63, g = uint8_t(c), b = 0;
        break;
      case 1:
        r = uint8_t(63 - c), g = 63, b = 0;
        break;
      case 2:
        r = 0, g = 63, b = uint8_t(c);
        break;
      case 3:
        r = 0, g = uint8_t(63 - c), b = 63;
        break;
      case 4:
        r = uint8_t(c), g = 0, b = 63;
        break;
      default:
        r = 63, g = 0, b = uint8_t(63 - c);
        break;
    }
    uint8_t* entry = palette + (RAINBOW_FIRST + k) * 3;
    entry[0] = r, entry[1] = g, entry[2] = b;
  }
  palette[WHITE * 3] = palette[WHITE * 3 + 1] = palette[WHITE * 3 + 2] = 63;
}

void credits_page(uint32_t t, int* page, int* brightness) {
  uint32_t p = t / PAGE_MS;
  if (p > 2) p = 2;
  uint32_t c = t - p * PAGE_MS;
  int n;
  if (c < FADE_MS)
    n = int(c * 256 / FADE_MS);
  else if (c < PAGE_MS - FADE_MS)
    n = 256;
  else if (c <= PAGE_MS)
    n = int((PAGE_MS - c) * 256 / FADE_MS);
  else
    n = 0;
  *page = int(p);
  *brightness = n;
}

int credits_letter_colour(uint32_t t, int i, int length) {
  int d = int((t * 53 / 1000) % RAINBOW_COUNT);
  int step = RAINBOW_COUNT / length;
  return RAINBOW_FIRST + (d + i * step) % RAINBOW_COUNT;
}

void scene13_begin() {
  scene_open(1302);
  build_date_text();
  credits.breath = sound_load("audios\\souffle.wav");
  credits.font_ready = font_create(&credits.font, FONT_KIND_16X16);
  if (credits.font_ready) font_load_title(&credits.font);
  credits.style = TextStyle{1, &credits.font, 16};
  credits_build_palette(credits.palette);
  credits.breath_started = 0;
  set_scene_palette(credits.palette, 256, 0);
}

void scene13_frame(uint32_t elapsed, uint32_t, uint32_t) {
  uint32_t t = scene_ms(elapsed);
  if (t >= BREATH_MS && scene_cue(&credits.breath_started) && credits.breath >= 0)
    sound_play_ex(credits.breath, 0, 150);
  int page, brightness;
  credits_page(t, &page, &brightness);
  clear_screen(0);
  if (credits.font_ready) {
    if (page == 0) {
      int length = int(std::strlen(CREDITS_ARTIST));
      int x = (320 - 16 * length) / 2;
      for (int i = 0; i < length; i++)
        draw_char(x + 16 * i, 92, uint8_t(CREDITS_ARTIST[i]), uint8_t(credits_letter_colour(t, i, length)),
                  credits.style);
    } else if (page == 1) {
      draw_text_centered(80, "TEXTE", WHITE, credits.style);
      draw_text_centered(104, CREDITS_AUTHOR, WHITE, credits.style);
    } else {
      draw_text_centered(184, credits.build_date, WHITE, text_style_small);
    }
  }
  set_scene_palette(credits.palette, brightness, 256);
  present_frame();
}

void scene13_end() {
  if (credits.font_ready) {
    font_release(&credits.font);
    credits.font_ready = 0;
  }
  scene_release(&credits.breath);
  scene_end_common();
}

// Scene 13 in the sequence (13.80 s): duration, no fade-in or fade-out phase (the pages fade
// themselves), a frame every second tick; its steps; its title; its stills (docs/scenes.png).
extern const SceneDefinition scene13_definition = {
    .timing = {966, 0, 0, 2},
    .steps = {scene13_begin, scene13_frame, scene13_end},
    .title = "Générique",
    .stills = {100, 400, 700},
    .still_count = 3,
};

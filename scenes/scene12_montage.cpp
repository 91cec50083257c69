// Scene 12's rewind frames: a kept picture as a tape being rewound shows it (a quarter of the
// way to grey, the whole picture jumping a row or two, rows torn sideways, a tracking band
// with speckles), or static noise where no picture was kept. Interface colours in a kept
// picture all become 248: their meaning belonged to the scene that drew them.
#include "core/present.h"
#include "scenes/scene_services.h"
#include "engine/numeric.h"
#include "scenes/scene12.h"

namespace {

constexpr uint32_t NOISE_SALT_ROW = 160;  // one hash per pixel pair
constexpr uint32_t JITTER_SALT = 31390;
constexpr int BAND_TOP = 30;  // band rows: band - 30 .. band - 13
constexpr int BAND_BOTTOM = 13;
constexpr uint8_t UI_LIGHT = PALETTE_UI_WHITE;           // 247
constexpr uint8_t UI_MID = PALETTE_UI_BLUE_GREY;         // 248
constexpr uint8_t UI_DARK = PALETTE_UI_CAPTION_OUTLINE;  // 241

uint8_t clean(uint8_t v) { return v >= PALETTE_UI_FIRST ? UI_MID : v; }

void static_noise(uint32_t a) {
  for (int y = 0; y < SCREEN_HEIGHT; y++) {
    uint8_t* row = back_buffer + y * SCREEN_WIDTH;
    for (int x = 0; x < SCREEN_WIDTH; x += 2) {
      const uint32_t h = hash32(NOISE_SALT_ROW * uint32_t(y) + uint32_t(x / 2), a);
      const uint8_t c = (h & 1) ? UI_LIGHT : (h & 2) ? UI_MID : UI_DARK;
      row[x] = c;
      row[x + 1] = c;
    }
  }
}

// Row y of the screen from source row src moved right by s pixels, wrapping around.
void torn_row(uint8_t* dst, const uint8_t* src, int32_t s) {
  const int shift = int(((s % SCREEN_WIDTH) + SCREEN_WIDTH) % SCREEN_WIDTH);
  for (int x = 0; x < shift; x++) dst[x] = clean(src[x - shift + SCREEN_WIDTH]);
  for (int x = shift; x < SCREEN_WIDTH; x++) dst[x] = clean(src[x - shift]);
}

}  // namespace

void montage_frame(int slot, uint32_t elapsed, int width) {
  const uint32_t a = elapsed;
  const uint8_t *pixels, *colours;
  if (!snapshot_get(slot, &pixels, &colours)) {
    static_noise(a);
    return;
  }
  uint8_t* out = scene12.montage_palette;
  for (int i = 0; i < PALETTE_SCENE_ENTRIES; i++) {
    const int r = colours[i * 3], g = colours[i * 3 + 1], b = colours[i * 3 + 2];
    const int grey = (r + g + b) / 3;
    out[i * 3] = uint8_t((3 * r + grey) / 4);
    out[i * 3 + 1] = uint8_t((3 * g + grey) / 4);
    out[i * 3 + 2] = uint8_t((3 * b + grey) / 4);
  }

  const int32_t jitter = int32_t(hash32(a / 3, JITTER_SALT) % 5) - 2;
  const int32_t band = int32_t((7 * a) % 260);
  const int32_t glitch = 3 * width / 4;
  for (int y = 0; y < SCREEN_HEIGHT; y++) {
    int sy = y + jitter;
    if (sy < 0) sy = 0;
    if (sy > SCREEN_HEIGHT - 1) sy = SCREEN_HEIGHT - 1;
    const uint32_t h = hash32(uint32_t(y), a);
    const bool in_band = y >= band - BAND_TOP && y <= band - BAND_BOTTOM;
    const int32_t s = in_band ? glitch + int32_t(h % 24) : int32_t(h % 7) - 3;
    uint8_t* row = back_buffer + y * SCREEN_WIDTH;
    torn_row(row, pixels + sy * SCREEN_WIDTH, s);
    if (!in_band) continue;
    const uint8_t speckle = (h & 8) ? UI_LIGHT : UI_MID;
    for (int x = 0; x < SCREEN_WIDTH; x += 3)
      if (hash32(uint32_t(SCREEN_WIDTH * y + x), a) & 1) row[x] = speckle;
  }
}

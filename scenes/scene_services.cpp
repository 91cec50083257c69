// Scene runtime services: common set-up and tear-down, the fade curve and the snapshot slots.
// Fonts, the click sample and the snapshots live from the scene that makes them until the
// credits scene's scene_end_common; the set-up rebuilds whatever is missing.
#include "scenes/scene_services.h"

#include <cstdlib>
#include <cstring>

#include "audio/samples.h"
#include "core/present.h"
#include "engine/numeric.h"
#include "gfx/font.h"
#include "gfx/palette.h"

const char* const KEY_CLICK_PATH = "audios\\touche.wav";

SampleId key_click_sample = -1;

namespace {

struct SnapshotSlot {
  uint8_t* frame;    // copy of the back buffer, or null
  uint8_t* palette;  // copy of current_palette, or null
};

SnapshotSlot snapshots[SNAPSHOT_SLOTS];

}  // namespace

void scene_begin_common(uint32_t seed) {
  build_sine_table_256();
  set_rom_font();
  if (!text_style_small.font) font_load_small();
  if (!text_style_medium.font) font_load_medium();
  if (!text_style_large.font) font_load_large();
  if (key_click_sample < 0) key_click_sample = sound_load(KEY_CLICK_PATH);
  seed_random(seed);
  caption_level = 0;
}

void scene_end_common() {
  if (key_click_sample >= 0) {
    sound_free(key_click_sample);
    key_click_sample = -1;
  }
  font_free(text_style_small.font);
  font_free(text_style_medium.font);
  font_free(text_style_large.font);
  for (SnapshotSlot& s : snapshots) {
    std::free(s.frame);
    std::free(s.palette);
    s.frame = nullptr;
    s.palette = nullptr;
  }
}

void play_key_click() {
  if (key_click_sample >= 0) sound_play(key_click_sample);
}

int fade_level(int phase, uint32_t permille) {
  int b = (int)(permille * 256u / 1000u);
  if (phase == 0) return b;
  if (phase == 2) return 256 - b;
  return 256;
}

void snapshot_save(int slot) {
  if (slot < 0 || slot >= SNAPSHOT_SLOTS || !back_buffer) return;
  SnapshotSlot& s = snapshots[slot];
  if (!s.frame) s.frame = (uint8_t*)std::malloc(SNAPSHOT_FRAME_BYTES);
  if (!s.palette) s.palette = (uint8_t*)std::malloc(SNAPSHOT_PALETTE_BYTES);
  if (!s.frame || !s.palette) return;  // the slot keeps what it had
  std::memcpy(s.frame, back_buffer, SNAPSHOT_FRAME_BYTES);
  std::memcpy(s.palette, palette_current(), SNAPSHOT_PALETTE_BYTES);
}

int snapshot_get(int slot, const uint8_t** frame, const uint8_t** palette) {
  if (slot < 0 || slot >= SNAPSHOT_SLOTS) return 0;
  const SnapshotSlot& s = snapshots[slot];
  if (!s.frame || !s.palette) return 0;
  *frame = s.frame;
  *palette = s.palette;
  return 1;
}

// The palette's DAC side: current_palette, the changed-range upload of set_palette, the pending
// range that palette_vblank_upload sends from the timer interrupt, the DAC read-back at
// start-up, and set_scene_palette. Leans on the DAC ports 0x3C7/0x3C8/0x3C9 and the interrupt
// flag (platform/pc.h), the retrace lock and tick hook (core/clock.h) and the retrace wait
// (core/present.h).
#include "gfx/palette.h"

#include "core/clock.h"
#include "core/present.h"
#include "platform/pc.h"

#include <cstring>

namespace {

constexpr uint16_t DAC_READ_INDEX = 0x3C7;
constexpr uint16_t DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t DAC_DATA = 0x3C9;

// The upload the next tick sends. Shared with the timer interrupt: the main line changes it
// only with interrupts disabled.
struct PendingUpload {
  volatile int pending;  // 1 while bytes [first, end) wait for the tick
  volatile int first;    // first byte, a multiple of 3
  volatile int end;      // end byte (exclusive), a multiple of 3
  uint8_t bytes[PALETTE_BYTES];
};

PendingUpload upload;

Palette scene_output;  // the palette set_scene_palette builds each frame

void send_to_dac(const uint8_t* bytes, int first, int end) {
  outportb(DAC_WRITE_INDEX, uint8_t(first / 3));
  for (int i = first; i < end; i++) outportb(DAC_DATA, bytes[i]);
}

inline int clamp256(int v) { return v < 0 ? 0 : v > 256 ? 256 : v; }

}  // namespace

Palette current_palette;
int caption_level;

const uint8_t palette_interface_colours[PALETTE_UI_COUNT * 3] = {
    60, 58, 52,  // 240 subtitle caption text, warm white
    0,  0,  0,   // 241 subtitle caption outline
    24, 63, 34,  // 242 bright green: line being typed, scene titles
    9,  32, 16,  // 243 dark green: finished terminal lines, label text
    40, 63, 48,  // 244 pale green: typing cursor
    1,  5,  3,   // 245 near-black green: label box fill
    10, 26, 15,  // 246 dim green: label box frame and rule
    63, 63, 63,  // 247 white
    30, 31, 35,  // 248 blue-grey
    0,  0,  0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 249..255 black
};

void set_palette(const uint8_t* source) {
  int i = 0;
  while (i < PALETTE_BYTES && source[i] == current_palette[i]) i++;
  if (i == PALETTE_BYTES) return;
  int last = PALETTE_BYTES - 1;
  while (source[last] == current_palette[last]) last--;
  int first = i - i % 3;
  int end = last + 1;
  end += (3 - end % 3) % 3;
  std::memmove(current_palette, source, PALETTE_BYTES);

  if (clock_is_retrace_locked() && get_tick_hook() == palette_vblank_upload) {
    cpu_disable_interrupts();
    if (upload.pending) {
      if (upload.first < first) first = upload.first;
      if (upload.end > end) end = upload.end;
    }
    std::memcpy(upload.bytes + first, current_palette + first, size_t(end - first));
    upload.first = first;
    upload.end = end;
    upload.pending = 1;
    cpu_enable_interrupts();
    return;
  }

  // A range left pending when the hook went away would otherwise reach the DAC later with
  // stale values: fold it into this upload instead.
  cpu_disable_interrupts();
  if (upload.pending) {
    if (upload.first < first) first = upload.first;
    if (upload.end > end) end = upload.end;
    upload.pending = 0;
  }
  cpu_enable_interrupts();
  wait_vertical_retrace();
  send_to_dac(current_palette, first, end);
}

void apply_palette(const uint8_t* palette) { set_palette(palette); }

void palette_vblank_upload() {
  if (!upload.pending) return;
  send_to_dac(upload.bytes, upload.first, upload.end);
  upload.pending = 0;
}

void read_dac_palette(uint8_t* destination) {
  for (int entry = 0; entry < PALETTE_ENTRIES; entry++) {
    outportb(DAC_READ_INDEX, uint8_t(entry));
    for (int c = 0; c < 3; c++) current_palette[entry * 3 + c] = inportb(DAC_DATA);
  }
  if (destination != nullptr) std::memcpy(destination, current_palette, PALETTE_BYTES);
}

const uint8_t* palette_current() { return current_palette; }

void set_palette_entry(int index, uint8_t r, uint8_t g, uint8_t b) {
  if (index < 0 || index >= PALETTE_ENTRIES) return;
  uint8_t* entry = current_palette + index * 3;
  entry[0] = r;
  entry[1] = g;
  entry[2] = b;
  cpu_disable_interrupts();
  // Keep a pending upload that covers this entry from putting the old colour back.
  if (upload.pending && index * 3 >= upload.first && index * 3 < upload.end)
    std::memcpy(upload.bytes + index * 3, entry, 3);
  send_to_dac(current_palette, index * 3, index * 3 + 3);
  cpu_enable_interrupts();
}

void set_scene_palette(const uint8_t* scene, int level, int fade) {
  level = clamp256(level);
  fade = clamp256(fade);
  int scale = level * fade;  // 0..65536, so each product fits in 32 bits
  for (int i = 0; i < PALETTE_SCENE_ENTRIES * 3; i++) scene_output[i] = uint8_t((scene[i] * scale) >> 16);
  int k0 = (clamp256(caption_level) * fade) >> 8;
  const uint8_t* table = palette_interface_colours;
  uint8_t* out = scene_output + PALETTE_UI_FIRST * 3;
  for (int c = 0; c < 3; c++) out[c] = uint8_t((table[c] * k0) >> 8);
  for (int i = 3; i < PALETTE_UI_COUNT * 3; i++) out[i] = uint8_t((table[i] * fade) >> 8);
  apply_palette(scene_output);
}

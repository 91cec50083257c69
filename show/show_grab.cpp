// The picture of a pass (see show_grab.h).
#include "show/show_grab.h"

#include <cstring>

// Keeps the picture and palette a pass hands out, copying them at each present so that later
// drawing can't alter them. Within a pass the last present wins.
void show_grab_open(ShowGrab* grab) {
  std::memcpy(grab->frame, back_buffer, SCREEN_BYTES);
  std::memcpy(grab->carried_palette, palette_current(), PALETTE_BYTES);
  std::memcpy(grab->shown_palette, grab->carried_palette, PALETTE_BYTES);
  grab->presented = 0;
}

void show_grab_begin_pass(ShowGrab* grab) { grab->presented = 0; }

void show_grab_present(ShowGrab* grab) {
  std::memcpy(grab->frame, back_buffer, SCREEN_BYTES);
  std::memcpy(grab->presented_palette, palette_current(), PALETTE_BYTES);
  grab->presented = 1;
}

const uint8_t* show_grab_end_pass(ShowGrab* grab) {
  std::memcpy(grab->shown_palette, grab->presented ? grab->presented_palette : grab->carried_palette,
              PALETTE_BYTES);
  // Updated only after the choice above: a pass without a present must show the previous pass's
  // closing palette, not its own.
  std::memcpy(grab->carried_palette, palette_current(), PALETTE_BYTES);
  return grab->shown_palette;
}

// What one pass of the show hands out as its picture, the rule written once: a pass that
// presents gives the back buffer and the palette of its (last) present; a pass that presents
// nothing gives the last picture again, with the palette the previous pass ended with (so a
// palette set after the present, say by the next scene's set-up, shows from the next pass on).
// Main line only.
#pragma once

#include <cstdint>

#include "core/present.h"
#include "gfx/palette.h"

struct ShowGrab {
  uint8_t frame[SCREEN_BYTES];               // the last presented picture (at open: the screen)
  uint8_t presented_palette[PALETTE_BYTES];  // the current palette at the last present
  uint8_t carried_palette[PALETTE_BYTES];    // the current palette at the end of the previous pass
  uint8_t shown_palette[PALETTE_BYTES];      // the palette the last finished pass is shown with
  int presented;                             // a present happened during the pass
};

// The screen (the back buffer) and the palette as they are now, for a first pass that
// presents nothing.
void show_grab_open(ShowGrab* grab);
void show_grab_begin_pass(ShowGrab* grab);
// The present's copy: the back buffer and the current palette.
void show_grab_present(ShowGrab* grab);
// At the end of the pass: returns the palette the pass is shown with, and carries the current
// palette into the next pass.
const uint8_t* show_grab_end_pass(ShowGrab* grab);

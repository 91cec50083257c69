// Clipping shared by every blit (images and chunked images): a source rectangle is cut to its
// image and then to the 320 x 200 screen, once, before any row is copied. Internal to gfx.
#pragma once

#include <cstdint>

struct BlitClip {
  int src_x;  // first visible source column
  int src_y;  // first visible source row
  int dst_x;  // where that column lands on screen
  int dst_y;
  int width;   // visible columns, > 0
  int height;  // visible rows, > 0
};

// Cuts the w x h rectangle at (sx, sy) of an image_w x image_h image, drawn at (dx, dy);
// false when nothing of it is visible.
bool blit_clip(int image_w, int image_h, int sx, int sy, int w, int h, int dx, int dy, BlitClip* clip);

// Copies one row: opaque when key < 0, else skipping pixels equal to the key's low byte.
void blit_row(uint8_t* destination, const uint8_t* source, int width, int key);

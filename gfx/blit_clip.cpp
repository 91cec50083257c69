// The blits' clipping and row copy (see blit_clip.h). Arithmetic in 64 bits so that far-off
// positions cannot overflow.
#include "gfx/blit_clip.h"

#include "core/present.h"

#include <cstring>

namespace {

// Cuts the span [pos, pos + len) drawn at dst to [0, limit) of the source, then to
// [0, screen) of the screen, moving the other side along.
bool cut_axis(int64_t& pos, int64_t& len, int64_t& dst, int64_t limit, int64_t screen) {
  if (pos < 0) {
    len += pos;
    dst -= pos;
    pos = 0;
  }
  if (pos + len > limit) len = limit - pos;
  if (dst < 0) {
    len += dst;
    pos -= dst;
    dst = 0;
  }
  if (dst + len > screen) len = screen - dst;
  return len > 0;
}

}  // namespace

bool blit_clip(int image_w, int image_h, int sx, int sy, int w, int h, int dx, int dy, BlitClip* clip) {
  int64_t px = sx, py = sy, pw = w, ph = h, qx = dx, qy = dy;
  if (!cut_axis(px, pw, qx, image_w, SCREEN_WIDTH)) return false;
  if (!cut_axis(py, ph, qy, image_h, SCREEN_HEIGHT)) return false;
  clip->src_x = int(px);
  clip->src_y = int(py);
  clip->dst_x = int(qx);
  clip->dst_y = int(qy);
  clip->width = int(pw);
  clip->height = int(ph);
  return true;
}

void blit_row(uint8_t* destination, const uint8_t* source, int width, int key) {
  if (key < 0) {
    std::memcpy(destination, source, size_t(width));
    return;
  }
  uint8_t transparent = uint8_t(key & 0xFF);
  for (int i = 0; i < width; i++)
    if (source[i] != transparent) destination[i] = source[i];
}

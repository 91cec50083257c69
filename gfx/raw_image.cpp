// Raw pictures read straight into the back buffer: a full-screen picture with its palette file
// (load_raw_to_screen) and the row reader under it. Leans on back_buffer (core/present.h),
// apply_palette_file (gfx/palette.h) and dos_fopen.
#include "gfx/image.h"

#include "core/present.h"
#include "gfx/palette.h"
#include "platform/pc.h"

#include <cstring>

int read_raw_rows(std::FILE* file, int width, int rows, int x, int y) {
  if (file == nullptr || width > IMAGE_MAX_WIDTH) return 3;
  if (width <= 0) return 0;
  uint8_t row_buffer[IMAGE_MAX_WIDTH];
  // The visible columns of every row: the rest is read and dropped rather than written past
  // the screen.
  int64_t left = x < 0 ? 0 : x;
  int64_t right = int64_t(x) + width > SCREEN_WIDTH ? SCREEN_WIDTH : int64_t(x) + width;
  for (int row = 0; row < rows; row++) {
    if (std::fread(row_buffer, 1, size_t(width), file) != size_t(width)) return 3;
    int64_t screen_y = int64_t(y) + row;
    if (screen_y < 0 || screen_y >= SCREEN_HEIGHT || left >= right) continue;
    std::memcpy(back_buffer + screen_y * SCREEN_WIDTH + left, row_buffer + (left - x), size_t(right - left));
  }
  return 0;
}

int load_raw_to_screen(const char* palette_path, const char* raw_path) {
  if (apply_palette_file(palette_path) != 0) return 1;
  std::FILE* file = dos_fopen(raw_path, "rb");
  if (file == nullptr) return 2;
  int result = read_raw_rows(file, SCREEN_WIDTH, SCREEN_HEIGHT, 0, 0);
  std::fclose(file);
  return result;
}

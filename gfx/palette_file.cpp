// Palette files: 768 bytes, 256 entries of (R, G, B) DAC values, no header. Read and shown at
// once (apply_palette_file), partly copied into a scene's palette (load_palette_file), or
// written (save_palette_file). Files are opened through dos_fopen (platform/pc.h).
#include "gfx/palette.h"

#include "platform/pc.h"

#include <cstdio>
#include <cstring>

namespace {

Palette file_palette;  // the last palette file read

constexpr uint8_t DAC_VALUE_MASK = 63;

}  // namespace

int apply_palette_file(const char* path) {
  std::FILE* file = dos_fopen(path, "rb");
  if (file == nullptr) return 1;
  Palette read;
  size_t got = std::fread(read, 1, PALETTE_BYTES, file);
  std::fclose(file);
  if (got < size_t(PALETTE_BYTES)) return 2;
  // The DAC keeps six bits; masking here keeps current_palette equal to what it shows.
  for (int i = 0; i < PALETTE_BYTES; i++) file_palette[i] = read[i] & DAC_VALUE_MASK;
  apply_palette(file_palette);
  return 0;
}

int load_palette_file(const char* path, uint8_t* destination, int first, int last) {
  int result = apply_palette_file(path);
  if (result != 0) return result;
  if (first < 0) first = 0;
  if (last > PALETTE_ENTRIES - 1) last = PALETTE_ENTRIES - 1;
  if (first <= last)
    std::memcpy(destination + first * 3, file_palette + first * 3, size_t(last - first + 1) * 3);
  return 0;
}

int save_palette_file(const uint8_t* palette, const char* path) {
  std::FILE* file = dos_fopen(path, "wb");
  if (file == nullptr) return 0;
  int ok = 1;
  for (int entry = 0; entry < PALETTE_ENTRIES && ok; entry++)
    if (std::fwrite(palette + entry * 3, 1, 3, file) != 3) ok = 0;
  // A write that only fails when the buffer is flushed is a short write too.
  if (std::fclose(file) != 0) ok = 0;
  return ok;
}

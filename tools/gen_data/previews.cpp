// Enlarged truecolour previews through a palette, via the shared PNG writer.
#include "tools/gen_data/previews.h"

#include "tools/png_write.h"

#include <filesystem>
#include <vector>

namespace {

// Expands a 6-bit palette level to 8 bits by repeating its top two bits at the bottom, so 0 stays
// 0, 63 becomes 255 and 32 becomes 130. A plain shift would stop at 252.
uint8_t widen(uint8_t v6) { return static_cast<uint8_t>((v6 << 2) | (v6 >> 4)); }

int write_scaled(const std::string& path, const Canvas& picture, const GenPalette& palette, int key,
                 int scale) {
  std::error_code ec;
  // With ec passed in, a folder that can't be created raises no filesystem exception; ec is not
  // read, and the result comes from the PNG writer alone.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  const int w = picture.width * scale, h = picture.height * scale;
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Integer division repeats each source pixel as a scale x scale block: at scale 4, output
      // columns 0 to 3 all read column 0.
      int v = canvas_get(picture, x / scale, y / scale);
      uint8_t* out = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      if (v == key) {
        // 8 x 8 checks, two dark greys, so the key shows as "nothing".
        uint8_t g = (((x >> 3) ^ (y >> 3)) & 1) ? 28 : 18;
        out[0] = g;
        out[1] = g;
        out[2] = static_cast<uint8_t>(g + 6);
        continue;
      }
      for (int k = 0; k < 3; ++k) out[k] = widen(palette.rgb[v * 3 + k]);
    }
  return png_write_rgb(path.c_str(), w, h, rgb.data());
}

}  // namespace

int preview_write_keyed(const std::string& path, const Canvas& picture, const GenPalette& palette, int key,
                        int scale) {
  return write_scaled(path, picture, palette, key, scale);
}

int preview_write(const std::string& path, const Canvas& picture, const GenPalette& palette, int scale) {
  // Canvas values are 0 to 255, so a key of -1 matches no pixel and everything goes through the
  // palette.
  return write_scaled(path, picture, palette, -1, scale);
}

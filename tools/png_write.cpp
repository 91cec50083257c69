// PNG output through libpng: one writer for truecolour rows, one for palette
// pictures (kept as PNG palette images, so the indices survive).
#include "tools/png_write.h"

#include <png.h>

#include "platform/vga.h"

#include <cstdio>
#include <vector>

namespace {

// Shared body: color_type is PNG_COLOR_TYPE_RGB or PNG_COLOR_TYPE_PALETTE;
// row_bytes bytes per row are taken from data.
int write_png(const char* path, int width, int height, int color_type, const uint8_t* data, int row_bytes,
              const png_color* palette) {
  if (!path || !data || width <= 0 || height <= 0) return 1;
  FILE* f = std::fopen(path, "wb");
  if (!f) return 2;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return 3;
  }
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y)
    rows[static_cast<size_t>(y)] =
        const_cast<png_bytep>(data + static_cast<size_t>(y) * static_cast<size_t>(row_bytes));
  // libpng reports errors by longjmp; nothing with a destructor is created below.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return 4;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, color_type,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (palette) png_set_PLTE(png, info, palette, 256);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0 ? 0 : 5;
}

}  // namespace

int png_write_rgb(const char* path, int width, int height, const uint8_t* rgb) {
  return write_png(path, width, height, PNG_COLOR_TYPE_RGB, rgb, width * 3, nullptr);
}

int png_write_indexed(const char* path, int width, int height, const uint8_t* pixels,
                      const uint8_t* palette6) {
  if (!palette6) return 1;
  png_color palette[256];
  for (int i = 0; i < 256; ++i) {
    palette[i].red = vga_dac_to_8bit(palette6[i * 3 + 0]);
    palette[i].green = vga_dac_to_8bit(palette6[i * 3 + 1]);
    palette[i].blue = vga_dac_to_8bit(palette6[i * 3 + 2]);
  }
  return write_png(path, width, height, PNG_COLOR_TYPE_PALETTE, pixels, width, palette);
}

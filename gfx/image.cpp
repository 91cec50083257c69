// Images in memory: loading a raw file of a known size into an Image, freeing it, and the
// whole-image, region and sprite-sheet blits into the back buffer, clipped to the screen and
// to the image. Leans on back_buffer (core/present.h), dos_fopen and the blit clipping.
#include "gfx/image.h"

#include "core/present.h"
#include "gfx/blit_clip.h"
#include "platform/pc.h"

#include <cstdlib>
#include <cstring>

namespace {

void blit_rect(const Image* image, int sx, int sy, int w, int h, int dx, int dy, int key) {
  if (image == nullptr || image->pixels == nullptr) return;
  BlitClip clip;
  if (!blit_clip(image->width, image->height, sx, sy, w, h, dx, dy, &clip)) return;
  const uint8_t* source = image->pixels + size_t(clip.src_y) * image->width + clip.src_x;
  uint8_t* destination = back_buffer + clip.dst_y * SCREEN_WIDTH + clip.dst_x;
  for (int row = 0; row < clip.height; row++) {
    blit_row(destination, source, clip.width, key);
    source += image->width;
    destination += SCREEN_WIDTH;
  }
}

void blit_cell(const Image* image, int index, int columns, int cell_w, int cell_h, int dx, int dy, int key) {
  if (columns <= 0) return;
  int64_t sx = int64_t(cell_w) * (index % columns);
  int64_t sy = int64_t(cell_h) * (index / columns);
  // A cell whose position does not even fit an int lies outside every image.
  if (sx < INT32_MIN || sx > INT32_MAX || sy < INT32_MIN || sy > INT32_MAX) return;
  blit_rect(image, int(sx), int(sy), cell_w, cell_h, dx, dy, key);
}

}  // namespace

int image_load(Image* image, const char* path, int width, int height) {
  // The Image is taken as empty (whatever it held is the caller's to free first), so that an
  // uninitialised record is safe to load into.
  *image = Image{nullptr, 0, 0};
  if (width < 1 || width > IMAGE_MAX_WIDTH || height < 1) return 1;
  uint8_t* pixels = static_cast<uint8_t*>(std::malloc(size_t(width) * size_t(height)));
  if (pixels == nullptr) return 1;
  std::FILE* file = dos_fopen(path, "rb");
  if (file == nullptr) {
    std::free(pixels);
    return 2;
  }
  uint8_t row_buffer[IMAGE_MAX_WIDTH];
  uint8_t* out = pixels;
  for (int row = 0; row < height; row++) {
    if (std::fread(row_buffer, 1, size_t(width), file) != size_t(width)) {
      std::fclose(file);
      std::free(pixels);
      return 3;
    }
    std::memcpy(out, row_buffer, size_t(width));
    out += width;
  }
  std::fclose(file);
  image->pixels = pixels;
  image->width = width;
  image->height = height;
  return 0;
}

void image_free(Image* image) {
  if (image == nullptr) return;
  std::free(image->pixels);
  image->pixels = nullptr;
  image->width = 0;
  image->height = 0;
}

void blit_image(const Image* image, int x, int y) { blit_image_keyed(image, x, y, -1); }

void blit_image_keyed(const Image* image, int x, int y, int key) {
  if (image == nullptr) return;
  blit_rect(image, 0, 0, image->width, image->height, x, y, key);
}

void blit_image_region(const Image* image, int sx, int sy, int w, int h, int dx, int dy) {
  blit_rect(image, sx, sy, w, h, dx, dy, -1);
}

void blit_image_region_keyed(const Image* image, int sx, int sy, int w, int h, int dx, int dy, int key) {
  blit_rect(image, sx, sy, w, h, dx, dy, key);
}

void blit_sheet_cell(const Image* image, int index, int columns, int cell_w, int cell_h, int dx, int dy) {
  blit_cell(image, index, columns, cell_w, cell_h, dx, dy, -1);
}

void blit_sheet_cell_keyed(const Image* image, int index, int columns, int cell_w, int cell_h, int dx, int dy,
                           int key) {
  blit_cell(image, index, columns, cell_w, cell_h, dx, dy, key);
}

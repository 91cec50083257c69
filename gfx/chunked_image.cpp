// Images too large for one block, kept as one linear run of pixels in 32768-byte pieces (at
// most 8, so 262144 pixels), with a reader that crosses piece boundaries and clipped blits
// through a row buffer. Leans on back_buffer (core/present.h), dos_fopen and the blit clipping.
#include "gfx/image.h"

#include "core/present.h"
#include "gfx/blit_clip.h"
#include "platform/pc.h"

#include <cstdlib>
#include <cstring>

namespace {

inline int64_t total_pixels(const ChunkedImage* image) { return int64_t(image->width) * image->height; }

// Stores len bytes at the linear offset, splitting them where they cross a piece boundary.
void chunked_write(ChunkedImage* image, int64_t offset, const uint8_t* source, int len) {
  while (len > 0) {
    int piece = int(offset / CHUNK_BYTES);
    int within = int(offset % CHUNK_BYTES);
    int n = CHUNK_BYTES - within < len ? CHUNK_BYTES - within : len;
    std::memcpy(image->pieces[piece] + within, source, size_t(n));
    source += n;
    offset += n;
    len -= n;
  }
}

void blit_chunked(const ChunkedImage* image, int x, int y, int key) {
  if (image == nullptr || image->piece_count == 0) return;
  BlitClip clip;
  if (!blit_clip(image->width, image->height, 0, 0, image->width, image->height, x, y, &clip)) return;
  uint8_t row_buffer[IMAGE_MAX_WIDTH];
  uint8_t* destination = back_buffer + clip.dst_y * SCREEN_WIDTH + clip.dst_x;
  for (int row = 0; row < clip.height; row++) {
    int offset = (clip.src_y + row) * image->width + clip.src_x;
    chunked_image_read(image, offset, clip.width, row_buffer);
    blit_row(destination, row_buffer, clip.width, key);
    destination += SCREEN_WIDTH;
  }
}

}  // namespace

int chunked_image_load(ChunkedImage* image, const char* path, int width, int height) {
  // Taken as empty, as image_load does: a held image is the caller's to free first.
  *image = ChunkedImage{};
  if (width < 1 || width > IMAGE_MAX_WIDTH || height < 1) return 4;
  int64_t total = int64_t(width) * height;
  if (total > CHUNKED_IMAGE_MAX_PIXELS) return 4;
  int count = int((total + CHUNK_BYTES - 1) / CHUNK_BYTES);
  for (int i = 0; i < count; i++) {
    int64_t size = i + 1 < count ? CHUNK_BYTES : total - int64_t(CHUNK_BYTES) * (count - 1);
    image->pieces[i] = static_cast<uint8_t*>(std::malloc(size_t(size)));
    image->piece_count = i + 1;
    if (image->pieces[i] == nullptr) {
      chunked_image_free(image);
      return 1;
    }
  }
  image->width = width;
  image->height = height;
  std::FILE* file = dos_fopen(path, "rb");
  if (file == nullptr) {
    chunked_image_free(image);
    return 2;
  }
  uint8_t row_buffer[IMAGE_MAX_WIDTH];
  for (int row = 0; row < height; row++) {
    if (std::fread(row_buffer, 1, size_t(width), file) != size_t(width)) {
      std::fclose(file);
      chunked_image_free(image);
      return 3;
    }
    chunked_write(image, int64_t(row) * width, row_buffer, width);
  }
  std::fclose(file);
  return 0;
}

void chunked_image_free(ChunkedImage* image) {
  if (image == nullptr) return;
  for (int i = 0; i < CHUNK_MAX_PIECES; i++) {
    if (i < image->piece_count) std::free(image->pieces[i]);
    image->pieces[i] = nullptr;
  }
  image->piece_count = 0;
  image->width = 0;
  image->height = 0;
}

void chunked_image_read(const ChunkedImage* image, int offset, int length, uint8_t* destination) {
  if (image == nullptr || image->piece_count == 0 || length <= 0) return;
  int64_t begin = offset;
  int64_t end = begin + length;
  if (begin < 0) {
    destination -= begin;  // skipped bytes keep their place in the destination
    begin = 0;
  }
  if (end > total_pixels(image)) end = total_pixels(image);
  while (begin < end) {
    int piece = int(begin / CHUNK_BYTES);
    int within = int(begin % CHUNK_BYTES);
    int64_t n = CHUNK_BYTES - within < end - begin ? CHUNK_BYTES - within : end - begin;
    std::memcpy(destination, image->pieces[piece] + within, size_t(n));
    destination += n;
    begin += n;
  }
}

void blit_chunked_image(const ChunkedImage* image, int x, int y) { blit_chunked(image, x, y, -1); }

void blit_chunked_image_keyed(const ChunkedImage* image, int x, int y, int key) {
  blit_chunked(image, x, y, key);
}

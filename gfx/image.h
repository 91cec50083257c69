// Pictures: headerless 8-bit raw images of palette indices (the reader knows the size) with
// their 768-byte palette files. Loaded straight into the back buffer, into an Image kept in
// memory, or into a ChunkedImage of 32 KB pieces; copied into the back buffer whole, by
// rectangle or by sprite-sheet cell, clipped to the screen, opaque or with one colour keyed
// out. Leans on back_buffer (core/present.h), the palette files (gfx/palette.h) and dos_fopen.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int IMAGE_MAX_WIDTH = 320;  // images are read through a 320-byte row buffer
constexpr int CHUNK_BYTES = 32768;
constexpr int CHUNK_MAX_PIECES = 8;
constexpr int CHUNKED_IMAGE_MAX_PIXELS = CHUNK_BYTES * CHUNK_MAX_PIECES;  // 262144

struct Image {
  uint8_t* pixels;  // width * height bytes, row-major, owned; null when empty
  int width;        // also the row stride
  int height;
};

struct ChunkedImage {
  uint8_t* pieces[CHUNK_MAX_PIECES];  // the pixels as one linear run in 32768-byte pieces
  int piece_count;
  int width;
  int height;
};

// ---- Raw files (raw_image.cpp) ----
// Applies the palette file (error: 1), then reads a 320 x 200 raw picture into the back
// buffer: 2 can't open, 3 short read (the rows read stay), 0 ok.
int load_raw_to_screen(const char* palette_path, const char* raw_path);
// Reads rows of width bytes (1..320) into the back buffer at (x, y), one screen row each;
// parts falling off the screen are read and dropped. 0 ok, 3 short read or width above 320.
int read_raw_rows(std::FILE* file, int width, int rows, int x, int y);

// ---- Images (image.cpp) ----
// 0 ok, 1 no memory (or a size that can't be held: width outside 1..320, height below 1),
// 2 can't open, 3 short read. On any failure the Image is empty. The Image is overwritten:
// free what it held first.
int image_load(Image* image, const char* path, int width, int height);
void image_free(Image* image);

// ---- Blits (image.cpp); key < 0 means opaque, otherwise its low byte is not written ----
void blit_image(const Image* image, int x, int y);
void blit_image_keyed(const Image* image, int x, int y, int key);
// The w x h rectangle at (sx, sy) of the image to (dx, dy); the part outside the image is
// not drawn.
void blit_image_region(const Image* image, int sx, int sy, int w, int h, int dx, int dy);
void blit_image_region_keyed(const Image* image, int sx, int sy, int w, int h, int dx, int dy, int key);
// Cell index of a sheet in rows of columns cells of cell_w x cell_h.
void blit_sheet_cell(const Image* image, int index, int columns, int cell_w, int cell_h, int dx, int dy);
void blit_sheet_cell_keyed(const Image* image, int index, int columns, int cell_w, int cell_h, int dx, int dy,
                           int key);

// ---- Chunked images (chunked_image.cpp) ----
// 0 ok, 1 no memory, 2 can't open, 3 short read, 4 more than 262144 pixels (or a width outside
// 1..320, a height below 1). Nothing stays allocated on failure. Overwrites the record, as
// image_load does.
int chunked_image_load(ChunkedImage* image, const char* path, int width, int height);
void chunked_image_free(ChunkedImage* image);
// Copies length bytes from the linear offset; bytes outside the image are not copied.
void chunked_image_read(const ChunkedImage* image, int offset, int length, uint8_t* destination);
void blit_chunked_image(const ChunkedImage* image, int x, int y);
void blit_chunked_image_keyed(const ChunkedImage* image, int x, int y, int key);

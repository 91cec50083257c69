// The ZMBV video encoder (format 32 bits per pixel, zlib compression, 16x16 blocks): converts a
// captured 320x200 8-bit frame through the palette to 32-bit pixels, and writes it as a key
// frame or as a delta frame of changed blocks (motion vectors always 0) in one 00dc chunk.
// A smaller picture (a width of whole blocks, any height) is encoded the same way, for the
// tests, whose inputs cost less so. Leans on the Deflate writer (recorder/deflate.h) and the
// AVI writer (recorder/avi.h).
#pragma once

#include <cstdint>

constexpr int ZMBV_WIDTH = 320;
constexpr int ZMBV_HEIGHT = 200;
constexpr uint32_t ZMBV_FRAME_BYTES = ZMBV_WIDTH * ZMBV_HEIGHT * 4;  // 256000
constexpr uint32_t ZMBV_ROW_BYTES = ZMBV_WIDTH * 4;                  // 1280
constexpr int ZMBV_BLOCK = 16;
constexpr int ZMBV_BLOCKS_X = ZMBV_WIDTH / ZMBV_BLOCK;                      // 20
constexpr int ZMBV_BLOCKS_Y = (ZMBV_HEIGHT + ZMBV_BLOCK - 1) / ZMBV_BLOCK;  // 13
constexpr uint32_t ZMBV_TABLE_BYTES = ZMBV_BLOCKS_X * ZMBV_BLOCKS_Y * 2;    // 520
constexpr uint32_t ZMBV_KEY_INTERVAL = 300;  // frames 0, 300, 600... are key frames

struct ZmbvEncoder {
  int width, height;       // the picture's size: the show's, unless zmbv_alloc_size chose a smaller
  int blocks_x, blocks_y;  // its blocks across and down (the bottom row may be short)
  uint8_t* current;        // 4 bytes a pixel (ZMBV_FRAME_BYTES for the show): the frame to encode,
                           // pixels blue, green, red, 0
  uint8_t* previous;       // as many: the frame encoded last
  uint8_t* rows[2];        // ZMBV_ROW_BYTES each: XOR rows of a delta frame, used alternately
  // Most recorded frames repeat most of the previous picture in the same colours. When the
  // colour table is the one of the frame encoded last, only the blocks whose palette indices
  // changed are converted into `current` (`partial`); every other block equals `previous`.
  uint8_t* last_frame8;      // a byte a pixel (64000): the indices of the last conversion
  uint32_t last_table[256];  // its colour table (pixels as stored)
  int last_valid;            // `previous` holds the conversion of last_frame8 and last_table
  int partial;               // `current` holds only the blocks marked in changed8
  uint8_t changed8[ZMBV_BLOCKS_X * ZMBV_BLOCKS_Y];  // blocks whose indices changed
};

extern ZmbvEncoder zmbv_encoder;

// Allocates the frame and row buffers for the show's 320x200 pictures; 1 on success, 0 (with
// nothing allocated) when out of memory. zmbv_free releases them and is harmless when nothing
// is allocated.
int zmbv_alloc();
// The same for pictures of width x height (width a multiple of ZMBV_BLOCK up to ZMBV_WIDTH,
// height 1 to ZMBV_HEIGHT); 0 for another size. Frames then hold width x height indices.
int zmbv_alloc_size(int width, int height);
void zmbv_free();
// Makes the frame just encoded the previous one (after every frame, whether written or not).
void zmbv_swap_frames();
// frame8: 64000 palette indices (width x height, row by row); palette: 768 bytes of 6-bit RGB;
// level 0..256 (256 = as is).
// Fills the current 32-bit frame (see `partial` for the blocks it may leave to `previous`).
void zmbv_convert_frame(const uint8_t* frame8, const uint8_t* palette, uint32_t level);
// Writes the current frame as a key frame (key = 1) or a delta against the previous (key = 0).
void zmbv_encode_frame(int key);

// The ZMBV video encoder (format 32 bits per pixel, zlib compression, 16x16 blocks): converts a
// captured 320x200 8-bit frame through the palette to 32-bit pixels, and writes it as a key
// frame or as a delta frame of changed blocks (motion vectors always 0) in one 00dc chunk.
// Leans on the Deflate writer (recorder/deflate.h) and the AVI writer (recorder/avi.h).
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
  uint8_t* current;   // ZMBV_FRAME_BYTES: the frame to encode, pixels blue, green, red, 0
  uint8_t* previous;  // ZMBV_FRAME_BYTES: the frame encoded last
  uint8_t* rows[2];   // ZMBV_ROW_BYTES each: XOR rows of a delta frame, used alternately
  // Most recorded frames repeat most of the previous picture in the same colours. When the
  // colour table is the one of the frame encoded last, only the blocks whose palette indices
  // changed are converted into `current` (`partial`); every other block equals `previous`.
  uint8_t* last_frame8;      // 64000: the indices of the last conversion
  uint32_t last_table[256];  // its colour table (pixels as stored)
  int last_valid;            // `previous` holds the conversion of last_frame8 and last_table
  int partial;               // `current` holds only the blocks marked in changed8
  uint8_t changed8[ZMBV_BLOCKS_X * ZMBV_BLOCKS_Y];  // blocks whose indices changed
};

extern ZmbvEncoder zmbv_encoder;

// Allocates the frame and row buffers; 1 on success, 0 (with nothing allocated) when out of
// memory. zmbv_free releases them and is harmless when nothing is allocated.
int zmbv_alloc();
void zmbv_free();
// Makes the frame just encoded the previous one (after every frame, whether written or not).
void zmbv_swap_frames();
// frame8: 64000 palette indices; palette: 768 bytes of 6-bit RGB; level 0..256 (256 = as is).
// Fills the current 32-bit frame (see `partial` for the blocks it may leave to `previous`).
void zmbv_convert_frame(const uint8_t* frame8, const uint8_t* palette, uint32_t level);
// Writes the current frame as a key frame (key = 1) or a delta against the previous (key = 0).
void zmbv_encode_frame(int key);

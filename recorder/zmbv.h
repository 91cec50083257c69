// The ZMBV video encoder (format 32 bits per pixel, zlib compression, 16x16 blocks): converts a
// recorded 320x200 8-bit picture through its palette to 32-bit pixels, and encodes it as a key
// frame or as a delta frame of changed blocks (motion vectors always 0) into the data of one
// 00dc chunk, in memory (the caller's buffer). A smaller picture (a width of whole blocks, any
// height) is encoded the same way, for the tests, whose inputs cost less so. Leans on the
// Deflate writer (recorder/deflate.h).
//
// A frame's bytes depend only on its picture and, for a delta, the picture before it (a key
// frame starts the zlib stream afresh and every frame ends on a sync flush), so frames can be
// encoded side by side: each encoder is a record of its own, given the picture before with
// every delta. Consecutive frames on one encoder convert each picture once.
#pragma once

#include <cstdint>

#include "recorder/byte_buffer.h"
#include "recorder/deflate.h"

constexpr int ZMBV_WIDTH = 320;
constexpr int ZMBV_HEIGHT = 200;
constexpr uint32_t ZMBV_FRAME_BYTES = ZMBV_WIDTH * ZMBV_HEIGHT * 4;  // 256000
constexpr uint32_t ZMBV_ROW_BYTES = ZMBV_WIDTH * 4;                  // 1280
constexpr int ZMBV_BLOCK = 16;
constexpr int ZMBV_BLOCKS_X = ZMBV_WIDTH / ZMBV_BLOCK;                      // 20
constexpr int ZMBV_BLOCKS_Y = (ZMBV_HEIGHT + ZMBV_BLOCK - 1) / ZMBV_BLOCK;  // 13
constexpr uint32_t ZMBV_TABLE_BYTES = ZMBV_BLOCKS_X * ZMBV_BLOCKS_Y * 2;    // 520
constexpr uint32_t ZMBV_KEY_INTERVAL = 300;  // frames 0, 300, 600... are key frames
// The most data one frame can take: every byte of a delta's table and XOR rows a 9-bit literal
// (the longest code; a match never costs more than 7 bits a byte), the flags byte and the
// flush's few bytes. A key frame's 256000 bytes and 9-byte header stay below it.
constexpr uint32_t ZMBV_CHUNK_MOST = 1 + (ZMBV_TABLE_BYTES + ZMBV_FRAME_BYTES) * 9 / 8 + 16;

// One recorded picture as the encoder takes it.
struct ZmbvPicture {
  const uint8_t* frame8;   // 64000 palette indices (the encoder's width x height, row by row)
  const uint8_t* palette;  // 768 bytes of 6-bit red, green, blue
  uint32_t level;          // the recording's fade, 0..256 (256 = as is)
};

struct ZmbvEncoder {
  int width, height;             // the picture's size: the show's, unless zmbv_alloc_size chose a smaller
  int blocks_x, blocks_y;        // its blocks across and down (the bottom row may be short)
  uint8_t* current;              // 4 bytes a pixel (ZMBV_FRAME_BYTES for the show): the frame to
                                 // encode, pixels blue, green, red, 0
  uint8_t* previous;             // as many: the frame before it, as far as the delta reads it
  uint8_t* rows[2];              // ZMBV_ROW_BYTES each: XOR rows of a delta frame, used alternately
  uint32_t table[256];           // the colours of the picture being encoded (pixels as stored)
  uint32_t previous_table[256];  // the colours of the picture before it
  // `previous` holds the whole conversion of frame held - 1 (0: of no frame), the frame this
  // encoder encoded last, in previous_table's colours.
  uint64_t held;
  // Most recorded frames repeat most of the picture before in the same colours. When the two
  // colour tables are equal, only the blocks whose palette indices changed are converted
  // (`partial`); every other block cannot have changed and is not read.
  int partial;
  uint8_t changed8[ZMBV_BLOCKS_X * ZMBV_BLOCKS_Y];  // blocks whose indices changed
  DeflateWriter deflate;
};

// Allocates the frame and row buffers for the show's 320x200 pictures; 1 on success, 0 (with
// nothing allocated) when out of memory. zmbv_free releases them and is harmless on an empty
// record.
int zmbv_alloc(ZmbvEncoder* z);
// The same for pictures of width x height (width a multiple of ZMBV_BLOCK up to ZMBV_WIDTH,
// height 1 to ZMBV_HEIGHT); 0 for another size.
int zmbv_alloc_size(ZmbvEncoder* z, int width, int height);
void zmbv_free(ZmbvEncoder* z);
// Converts a picture of the show's size to the 32-bit pixels the recording shows: each 6-bit component
// widened to 8 bits and scaled by the level. Fills out (ZMBV_FRAME_BYTES).
void zmbv_convert_frame(const ZmbvPicture& picture, uint8_t* out);
// Encodes frame `number` of the recording and appends its chunk data to out: a key frame
// (key = 1), or a delta against `before`, the picture of frame number - 1 (required for a
// delta). 1, or 0 when out's memory ran out (out->failed says so too).
int zmbv_encode_picture(ZmbvEncoder* z, uint64_t number, const ZmbvPicture& picture,
                        const ZmbvPicture* before, int key, ByteBuffer* out);

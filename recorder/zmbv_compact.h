// The compact recording's video encoder: ZMBV's 8-bit palettized format (zlib compression,
// 8x8 blocks). A key frame carries the palette and the 64000 indices; a delta frame carries
// the palette's change (XOR against the colours sent last) only when the colours changed, one
// motion vector per block, and the XOR of each block that the moved block of the previous frame
// does not give exactly. The recording's fade is applied to the palette (as the default
// recording applies it to the pixels), so both decode to the same pictures. Everything goes
// through one zlib Deflate stream, begun at each key frame and flushed at the end of every
// frame (a sync flush), as ZMBV decoders read it.
//
// An encoder is a record of its own (its buffers, its zlib stream, no shared state), so several
// can run at once on different threads. A key-frame interval depends on nothing before it:
// zmbv_compact_encode_interval encodes one interval's frames into chunks in memory, which a
// writer then puts into the file in order. Leans on zlib and on nothing else of the recorder.
#pragma once

#include <cstdint>

#include "recorder/zmbv.h"

struct z_stream_s;

constexpr uint32_t ZMBV_COMPACT_PIXELS = ZMBV_WIDTH * ZMBV_HEIGHT;  // 64000 indices a frame
constexpr uint32_t ZMBV_COMPACT_PALETTE_BYTES = 768;                // 256 x red, green, blue
// Blocks of 8x8: on the show's frames a quarter of the area finds its match (or a smaller
// remainder) far more often, which pays for the longer table.
constexpr int ZMBV_COMPACT_BLOCK = 8;
constexpr int ZMBV_COMPACT_BLOCKS_X = ZMBV_WIDTH / ZMBV_COMPACT_BLOCK;              // 40
constexpr int ZMBV_COMPACT_BLOCKS_Y = ZMBV_HEIGHT / ZMBV_COMPACT_BLOCK;             // 25
constexpr int ZMBV_COMPACT_BLOCKS = ZMBV_COMPACT_BLOCKS_X * ZMBV_COMPACT_BLOCKS_Y;  // 1000
constexpr uint32_t ZMBV_COMPACT_TABLE_BYTES = uint32_t(ZMBV_COMPACT_BLOCKS) * 2;    // 2000, a multiple of 4
// Motion vectors stay within this many pixels each way (the format's range, -16 to 16, open).
constexpr int ZMBV_COMPACT_RANGE = 15;
// A frame before compression at most: palette change, block table, every block's XOR.
constexpr uint32_t ZMBV_COMPACT_PAYLOAD_BYTES =
    ZMBV_COMPACT_PALETTE_BYTES + ZMBV_COMPACT_TABLE_BYTES + ZMBV_COMPACT_PIXELS;

struct ZmbvCompactEncoder {
  z_stream_s* zlib;         // the Deflate stream, begun again at every key frame
  uint8_t* previous;        // the indices of the frame encoded last, inside a border of zeros
  uint8_t* payload;         // ZMBV_COMPACT_PAYLOAD_BYTES: the frame before compression
  uint8_t* chunk;           // the last frame's chunk data (chunk_capacity bytes)
  uint32_t chunk_capacity;  // enough for any frame
  uint8_t palette[ZMBV_COMPACT_PALETTE_BYTES];  // the colours encoded last, 8 bits, level applied
  int8_t vectors[ZMBV_COMPACT_BLOCKS][2];       // each block's vector (x, y) in the frame encoded last
  int started;                                  // 1 once a key frame was encoded
};

// Allocates the buffers and the zlib stream: 1, or 0 when memory ran out (nothing is left
// allocated then). zmbv_compact_free releases them; harmless on an empty record.
int zmbv_compact_init(ZmbvCompactEncoder* e);
void zmbv_compact_free(ZmbvCompactEncoder* e);

// Encodes one frame: frame8 its 64000 indices, palette its 768 bytes of 6-bit red, green and
// blue, level 0..256 its fade (256 = as is). A key frame when key is 1 (and always for the first
// frame), else a delta against the frame encoded last. The chunk's data is at e->chunk; returns
// its size, or 0 should zlib fail (it does not with the buffers init gave; the next frame is
// then a key frame).
uint32_t zmbv_compact_encode_frame(ZmbvCompactEncoder* e, const uint8_t* frame8, const uint8_t* palette,
                                   uint32_t level, int key);

// One frame of an interval as the recording hands it over.
struct ZmbvCompactFrame {
  const uint8_t* frame8;   // 64000 indices
  const uint8_t* palette;  // 768 bytes, 6-bit
  uint32_t level;          // 0..256
};

// The chunks of an interval, one after another in `data`: chunk i is data[ends[i - 1]..ends[i])
// (from 0 for the first, which is the interval's key frame).
struct ZmbvCompactChunks {
  uint8_t* data;
  uint32_t size;  // bytes used in data
  uint32_t capacity;
  uint32_t* ends;
  uint32_t count;  // chunks
  uint32_t ends_capacity;
};

// Encodes count frames as one key-frame interval (the first a key frame, each other a delta
// against the one before), replacing what `out` held. The bytes depend only on these frames, so
// intervals encoded by different encoders, in any order, join into the serial recording's
// stream. 1, or 0 when memory ran out (out then holds no chunks).
int zmbv_compact_encode_interval(ZmbvCompactEncoder* e, const ZmbvCompactFrame* frames, uint32_t count,
                                 ZmbvCompactChunks* out);
void zmbv_compact_chunks_free(ZmbvCompactChunks* chunks);

// The compact recording's video encoder: ZMBV's 8-bit palettized format (zlib compression,
// 8x8 blocks). A key frame carries the palette and the 64000 indices; a delta frame carries
// the palette's change (XOR against the colours sent last) only when the colours changed, one
// motion vector per block (recorder/zmbv_compact_search.h), and the XOR of each block that the
// moved block of the previous frame does not give exactly. The recording's fade is applied to
// the palette (as the default recording applies it to the pixels), so both decode to the same
// pictures. A decoder reads one Deflate stream from each key frame on, to the end of every frame
// (each ends on a sync flush).
//
// A frame is encoded in two steps, each of which may run on any thread. Its payload (the bytes
// before compression) depends only on its picture and the one before: zmbv_compact_payload.
// Its compression depends only on its payload and the window, the last ZMBV_COMPACT_WINDOW
// bytes of the payloads since the key frame (at most ZMBV_COMPACT_REACH frames' worth), all a
// stream carried on from the frame before could refer to: the Deflate stream starts afresh for
// each frame, primed with as much of the window as pays, and ends on a sync flush, so the
// frames' compressed data joins into one valid stream, the key frame's with the zlib header:
// zmbv_compact_compress. The bytes thus never depend on who encoded what, or in what order.
//
// An encoder is a record of its own (its buffers, its zlib streams, no shared state), so several
// can run at once. zmbv_compact_encode_frame does both steps for the frame after the one it
// encoded last. Leans on zlib and on nothing else of the recorder.
#pragma once

#include <cstdint>

#include "recorder/zmbv.h"
#include "recorder/zmbv_compact_search.h"

struct z_stream_s;

constexpr uint32_t ZMBV_COMPACT_PIXELS = ZMBV_WIDTH * ZMBV_HEIGHT;  // 64000 indices a frame
constexpr uint32_t ZMBV_COMPACT_PALETTE_BYTES = 768;                // 256 x red, green, blue
// Blocks of 8x8: on the show's frames a quarter of the area finds its match (or a smaller
// remainder) far more often, which pays for the longer table.
constexpr int ZMBV_COMPACT_BLOCKS_X = ZMBV_WIDTH / ZMBV_COMPACT_BLOCK;              // 40
constexpr int ZMBV_COMPACT_BLOCKS_Y = ZMBV_HEIGHT / ZMBV_COMPACT_BLOCK;             // 25
constexpr int ZMBV_COMPACT_BLOCKS = ZMBV_COMPACT_BLOCKS_X * ZMBV_COMPACT_BLOCKS_Y;  // 1000
constexpr uint32_t ZMBV_COMPACT_TABLE_BYTES = uint32_t(ZMBV_COMPACT_BLOCKS) * 2;    // 2000, a multiple of 4
// A frame before compression at most: palette change, block table, every block's XOR.
constexpr uint32_t ZMBV_COMPACT_PAYLOAD_BYTES =
    ZMBV_COMPACT_PALETTE_BYTES + ZMBV_COMPACT_TABLE_BYTES + ZMBV_COMPACT_PIXELS;
// The Deflate window: how far back a frame's compressed data may refer.
constexpr uint32_t ZMBV_COMPACT_WINDOW = 32768;
// The frames before one whose payloads its window may reach: every delta's payload holds the
// table at least.
constexpr uint32_t ZMBV_COMPACT_REACH =
    (ZMBV_COMPACT_WINDOW + ZMBV_COMPACT_TABLE_BYTES - 1) / ZMBV_COMPACT_TABLE_BYTES;  // 17
// The first byte of a frame: a key frame; the palette (a delta's: its change) is there.
constexpr uint8_t ZMBV_COMPACT_FLAG_KEY = 1;
constexpr uint8_t ZMBV_COMPACT_FLAG_PALETTE = 2;
// A frame's chunk at most: its header (7 bytes and the zlib header's 2 for a key frame), and
// Deflate's bound for a payload it cannot shrink (stored blocks of 64 KB at most, 5 bytes each)
// with the sync flush's marker.
constexpr uint32_t ZMBV_COMPACT_CHUNK_MOST =
    9 + ZMBV_COMPACT_PAYLOAD_BYTES + 5 * (ZMBV_COMPACT_PAYLOAD_BYTES / 16383 + 2) + 64;
// An encoder's memory: its two zlib streams (the window, the hash chains, the symbol buffer:
// zlib's own reckoning for level 9 each), the picture before inside its border, the window of
// payloads, zmbv_compact_encode_frame's picture and payload, and the two chunks.
constexpr uint32_t ZMBV_COMPACT_ENCODER_BYTES = 2 * ((1u << 17) + (1u << 18)) + ZMBV_COMPACT_PADDED_BYTES +
                                                ZMBV_COMPACT_WINDOW + ZMBV_COMPACT_PIXELS +
                                                ZMBV_COMPACT_PAYLOAD_BYTES + 2 * ZMBV_COMPACT_CHUNK_MOST;

struct ZmbvCompactEncoder {
  z_stream_s* zlib;   // raw Deflate with its matcher, begun afresh for every frame
  z_stream_s* runs;   // raw Deflate that looks for runs alone
  uint8_t* padded;    // the picture before as the motion search reads it
  uint8_t* chunk;     // the last frame's chunk data (ZMBV_COMPACT_CHUNK_MOST bytes)
  uint8_t* other;     // as many: a delta's second compression, to keep the smaller
  uint8_t* window;    // ZMBV_COMPACT_WINDOW bytes: the window of the frame encoding next
  uint8_t* previous;  // 64000: the indices of the frame encode_frame encoded last
  uint8_t* payload;   // ZMBV_COMPACT_PAYLOAD_BYTES: encode_frame's payload
  uint32_t window_size;
  uint8_t palette[ZMBV_COMPACT_PALETTE_BYTES];  // the 6-bit palette and level encode_frame encoded last
  uint32_t level;
  int started;  // 1 once encode_frame encoded a key frame
};

// Allocates the buffers and the zlib stream: 1, or 0 when memory ran out (nothing is left
// allocated then). zmbv_compact_free releases them; harmless on an empty record.
int zmbv_compact_init(ZmbvCompactEncoder* e);
void zmbv_compact_free(ZmbvCompactEncoder* e);

// A frame's payload: a key frame's when `before` is null, else a delta's against the picture
// before. Writes it to `payload` (ZMBV_COMPACT_PAYLOAD_BYTES at most), sets *flags to the
// frame's first byte and returns the payload's size.
uint32_t zmbv_compact_payload(ZmbvCompactEncoder* e, const ZmbvPicture& picture, const ZmbvPicture* before,
                              uint8_t* payload, uint8_t* flags);

// Compresses a payload into the frame's chunk at e->chunk, primed with `window` (the last
// window_size <= ZMBV_COMPACT_WINDOW bytes of the payloads since the key frame, nothing for a
// key frame). Returns the chunk's size, or 0 should zlib fail (it does not with the buffers init
// gave).
uint32_t zmbv_compact_compress(ZmbvCompactEncoder* e, const uint8_t* payload, uint32_t size, uint8_t flags,
                               const uint8_t* window, uint32_t window_size);

// The window after a payload: its last ZMBV_COMPACT_WINDOW bytes with the payload added.
void zmbv_compact_window_add(uint8_t* window, uint32_t* window_size, const uint8_t* payload, uint32_t size);

// Encodes one frame after the one this encoder encoded last: frame8 its 64000 indices, palette
// its 768 bytes of 6-bit red, green and blue, level 0..256 its fade (256 = as is). A key frame
// when key is 1 (and always for the first frame), else a delta. The chunk's data is at
// e->chunk; returns its size, or 0 should zlib fail (the next frame is then a key frame).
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
// against the one before), replacing what `out` held. 1, or 0 when memory ran out (out then
// holds no chunks).
int zmbv_compact_encode_interval(ZmbvCompactEncoder* e, const ZmbvCompactFrame* frames, uint32_t count,
                                 ZmbvCompactChunks* out);
void zmbv_compact_chunks_free(ZmbvCompactChunks* chunks);

// The compact encoder's motion search (recorder/zmbv_compact.h): for one 8x8 block of a picture,
// the vector within the format's range whose block of the picture before leaves the fewest
// differing bytes. The vector (0, 0) and the caller's candidates (its neighbours' vectors) are
// tried first and end the search on an exact match, which is what most blocks of the show find;
// any other block has every vector of the range counted at once, in vector registers, and the
// best kept (of equal counts a candidate, else the shortest). The choice depends on the two
// pictures and the candidates alone, never on the processor: the counts are the same in
// registers of 16 bytes and of 32.
#pragma once

#include <cstdint>

#include "recorder/zmbv.h"

constexpr int ZMBV_COMPACT_BLOCK = 8;
// Motion vectors stay within this many pixels each way (the format's range, -16 to 16, open).
constexpr int ZMBV_COMPACT_RANGE = 15;
// The picture before as the search reads it: inside a border of zeros, so that a vector may
// reach out of the picture (the format reads what lies outside it as zeros).
constexpr int ZMBV_COMPACT_PAD = ZMBV_COMPACT_RANGE + 1;
constexpr int ZMBV_COMPACT_PADDED_WIDTH = ZMBV_WIDTH + 2 * ZMBV_COMPACT_PAD;    // 352
constexpr int ZMBV_COMPACT_PADDED_HEIGHT = ZMBV_HEIGHT + 2 * ZMBV_COMPACT_PAD;  // 232
constexpr uint32_t ZMBV_COMPACT_PADDED_BYTES = ZMBV_COMPACT_PADDED_WIDTH * ZMBV_COMPACT_PADDED_HEIGHT;

struct ZmbvCompactVector {
  int dx, dy;
};

struct ZmbvCompactMatch {
  ZmbvCompactVector v;
  int cost;  // bytes of the block that differ from the block the vector gives, 0..64
};

// The best vector for the block whose top left pixel is at (x, y) of frame8 (320 indices a row),
// against `padded` (the picture before, ZMBV_COMPACT_PADDED_WIDTH a row, its pixel (0, 0) at
// (ZMBV_COMPACT_PAD, ZMBV_COMPACT_PAD)). The candidates must lie within the range.
ZmbvCompactMatch zmbv_compact_search(const uint8_t* frame8, const uint8_t* padded, int x, int y,
                                     const ZmbvCompactVector* candidates, int candidate_count);

// The width of the registers the count runs in: 32 bytes (AVX2) where the processor has them,
// which is the default, or 16 (SSE2, or the compiler's own code elsewhere). The tests set 16 to
// compare the two; nothing else needs to.
void zmbv_compact_search_set_width(int bytes);

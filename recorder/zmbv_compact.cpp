// The compact recording's ZMBV encoder (see zmbv_compact.h): the palette with its fade, the
// motion search per block, the frame payload and zlib's Deflate over it.
#include "recorder/zmbv_compact.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "platform/vga.h"

namespace {

constexpr int WIDTH = ZMBV_WIDTH;
constexpr int BLOCK = ZMBV_COMPACT_BLOCK;
constexpr int RANGE = ZMBV_COMPACT_RANGE;
constexpr uint8_t FLAG_KEY = 1;
constexpr uint8_t FLAG_PALETTE = 2;
constexpr uint8_t FORMAT_8BPP = 4;
constexpr uint8_t VECTOR_XOR = 1;  // bit 0 of a block's x entry: XOR data follows

// zlib near its best: level 9 with the largest match state, matches of up to five bytes left to
// the Huffman codes (Z_FILTERED: a per cent or two off the XOR data of these frames), and hash
// chains followed 2048 deep instead of level 9's 4096, which on the show's frames costs 0.6 %
// of the size and saves a third of the time (bench/recorder/compact.sh).
constexpr int ZLIB_LEVEL = 9;
constexpr int ZLIB_MEMORY = 9;
constexpr int ZLIB_STRATEGY = Z_FILTERED;
constexpr int ZLIB_GOOD_LENGTH = 32, ZLIB_LAZY = 258, ZLIB_NICE_LENGTH = 258, ZLIB_CHAIN = 2048;

// The previous frame is kept inside a border of zeros, so that a vector may reach out of the
// picture: the format reads what lies outside it as zeros.
constexpr int PAD = RANGE + 1;
constexpr int PADDED_WIDTH = WIDTH + 2 * PAD;
constexpr int PADDED_HEIGHT = ZMBV_HEIGHT + 2 * PAD;
constexpr uint32_t PADDED_BYTES = PADDED_WIDTH * PADDED_HEIGHT;

inline uint8_t* padded_at(uint8_t* padded, int x, int y) {
  return padded + (y + PAD) * PADDED_WIDTH + x + PAD;
}
inline const uint8_t* padded_at(const uint8_t* padded, int x, int y) {
  return padded + (y + PAD) * PADDED_WIDTH + x + PAD;
}

// Sixteen bytes at once (two rows of a block); the compiler makes them one vector register
// where the target has one.
typedef uint8_t Bytes16 __attribute__((vector_size(16)));

inline Bytes16 two_rows(const uint8_t* p, int stride) {
  uint8_t both[16];
  memcpy(both, p, 8);
  memcpy(both + 8, p + stride, 8);
  Bytes16 v;
  memcpy(&v, both, 16);
  return v;
}

// The sum of the sixteen lanes, each at most 8.
inline int lane_sum(Bytes16 v) {
  uint64_t half[2];
  memcpy(half, &v, 16);
  // Multiplying by 0x0101... adds every byte into the top one; eight lanes of at most 8 fit.
  return int((half[0] * 0x0101010101010101u) >> 56) + int((half[1] * 0x0101010101010101u) >> 56);
}

constexpr int PAIRS = BLOCK / 2;  // a block's rows, two at a time

// A block of the current frame, its rows in pairs.
struct BlockRows {
  Bytes16 pair[PAIRS];
};

// Bytes of the block that differ from the previous frame's block at `reference`, or a count of
// at least `enough` once it is clear there are that many (half the block tells most vectors).
int block_cost(const BlockRows& block, const uint8_t* reference, int enough) {
  Bytes16 differing = {};
  for (int i = 0; i < PAIRS / 2; i++)
    differing -=
        reinterpret_cast<Bytes16>(block.pair[i] != two_rows(reference + 2 * i * PADDED_WIDTH, PADDED_WIDTH));
  int total = lane_sum(differing);
  if (total >= enough) return total;
  for (int i = PAIRS / 2; i < PAIRS; i++)
    differing -=
        reinterpret_cast<Bytes16>(block.pair[i] != two_rows(reference + 2 * i * PADDED_WIDTH, PADDED_WIDTH));
  return lane_sum(differing);
}

struct Vector {
  int dx, dy;
};

// Every vector of the range, nearest first, so that of equally good vectors the shortest wins.
struct VectorOrder {
  Vector v[(2 * RANGE + 1) * (2 * RANGE + 1)];
  VectorOrder() {
    int n = 0;
    for (int d = 0; d <= 2 * RANGE; d++)
      for (int dy = -RANGE; dy <= RANGE; dy++)
        for (int dx = -RANGE; dx <= RANGE; dx++)
          if ((dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy) == d) v[n++] = {dx, dy};
  }
};
const VectorOrder vector_order;

// The vector of the block at (x, y) that leaves the fewest differing bytes, and that count:
// (0, 0), then the given candidates (the block's own vector of the last frame, its neighbours'
// of this one: a good count early makes the rest quick to rule out), then every vector of the
// range until one leaves nothing to send. Of equal counts the first tried stays.
Vector best_vector(const uint8_t* frame8, const uint8_t* previous, int x, int y, const Vector* tried,
                   int tried_count, int* cost) {
  BlockRows block;
  for (int i = 0; i < PAIRS; i++) block.pair[i] = two_rows(frame8 + (y + 2 * i) * WIDTH + x, WIDTH);
  const uint8_t* origin = padded_at(previous, x, y);
  Vector best = {0, 0};
  int best_cost = block_cost(block, origin, BLOCK * BLOCK + 1);
  auto consider = [&](Vector v) {
    int c = block_cost(block, origin + v.dy * PADDED_WIDTH + v.dx, best_cost);
    if (c < best_cost) {
      best_cost = c;
      best = v;
    }
  };
  for (int i = 0; i < tried_count && best_cost > 0; i++) consider(tried[i]);
  for (const Vector& v : vector_order.v) {
    if (best_cost == 0) break;
    consider(v);
  }
  *cost = best_cost;
  return best;
}

// The palette as the recording shows it: each 6-bit component widened to 8 bits and scaled by
// the level, exactly as the default recording converts its pixels.
void shown_palette(const uint8_t* palette, uint32_t level, uint8_t* out) {
  for (uint32_t i = 0; i < ZMBV_COMPACT_PALETTE_BYTES; i++)
    out[i] = uint8_t((level * vga_dac_to_8bit(palette[i])) >> 8);
}

// Deflates payload[0..size) to the end of the frame (a sync flush) behind the header bytes
// already in the chunk; the chunk's size, or 0 when the stream fails.
uint32_t compress_payload(ZmbvCompactEncoder* e, uint32_t header, uint32_t size) {
  z_stream* z = e->zlib;
  z->next_in = e->payload;
  z->avail_in = size;
  z->next_out = e->chunk + header;
  z->avail_out = e->chunk_capacity - header;
  int r = deflate(z, Z_SYNC_FLUSH);
  // The chunk holds deflateBound of the largest payload: the flush always completes.
  if (r != Z_OK || z->avail_in != 0 || z->avail_out == 0) return 0;
  return e->chunk_capacity - z->avail_out;
}

uint32_t encode_key(ZmbvCompactEncoder* e, const uint8_t* frame8, const uint8_t* colours) {
  // The palette flag too: a key frame's palette is always there, and this says so to a decoder
  // that reads only the flag.
  static const uint8_t header[7] = {FLAG_KEY | FLAG_PALETTE, 0, 1, 1, FORMAT_8BPP, BLOCK, BLOCK};
  memcpy(e->chunk, header, sizeof header);
  // A reset takes the level's own search settings back: the tuning follows it.
  if (deflateReset(e->zlib) != Z_OK ||
      deflateTune(e->zlib, ZLIB_GOOD_LENGTH, ZLIB_LAZY, ZLIB_NICE_LENGTH, ZLIB_CHAIN) != Z_OK)
    return 0;
  memcpy(e->payload, colours, ZMBV_COMPACT_PALETTE_BYTES);
  memcpy(e->payload + ZMBV_COMPACT_PALETTE_BYTES, frame8, ZMBV_COMPACT_PIXELS);
  memset(e->vectors, 0, sizeof e->vectors);
  return compress_payload(e, sizeof header, ZMBV_COMPACT_PALETTE_BYTES + ZMBV_COMPACT_PIXELS);
}

uint32_t encode_delta(ZmbvCompactEncoder* e, const uint8_t* frame8, const uint8_t* colours) {
  uint8_t* out = e->payload;
  uint8_t flags = 0;
  if (memcmp(colours, e->palette, ZMBV_COMPACT_PALETTE_BYTES) != 0) {
    flags |= FLAG_PALETTE;
    for (uint32_t i = 0; i < ZMBV_COMPACT_PALETTE_BYTES; i++) *out++ = colours[i] ^ e->palette[i];
  }
  uint8_t* table = out;
  out += ZMBV_COMPACT_TABLE_BYTES;
  int8_t chosen[ZMBV_COMPACT_BLOCKS][2];
  for (int by = 0; by < ZMBV_COMPACT_BLOCKS_Y; by++) {
    for (int bx = 0; bx < ZMBV_COMPACT_BLOCKS_X; bx++) {
      int b = by * ZMBV_COMPACT_BLOCKS_X + bx, x = bx * BLOCK, y = by * BLOCK;
      Vector tried[3];
      int n = 0;
      tried[n++] = {e->vectors[b][0], e->vectors[b][1]};
      if (bx > 0) tried[n++] = {chosen[b - 1][0], chosen[b - 1][1]};
      if (by > 0) tried[n++] = {chosen[b - ZMBV_COMPACT_BLOCKS_X][0], chosen[b - ZMBV_COMPACT_BLOCKS_X][1]};
      int cost;
      Vector v = best_vector(frame8, e->previous, x, y, tried, n, &cost);
      chosen[b][0] = int8_t(v.dx);
      chosen[b][1] = int8_t(v.dy);
      // x then y, each a signed value shifted left by one; bit 0 of x when XOR data follows.
      table[b * 2] = uint8_t((v.dx * 2) | (cost > 0 ? VECTOR_XOR : 0));
      table[b * 2 + 1] = uint8_t(v.dy * 2);
      if (cost == 0) continue;
      const uint8_t* reference = padded_at(e->previous, x + v.dx, y + v.dy);
      for (int r = 0; r < BLOCK; r++)
        for (int i = 0; i < BLOCK; i++)
          *out++ = frame8[(y + r) * WIDTH + x + i] ^ reference[r * PADDED_WIDTH + i];
    }
  }
  memcpy(e->vectors, chosen, sizeof chosen);
  e->chunk[0] = flags;
  return compress_payload(e, 1, uint32_t(out - e->payload));
}

}  // namespace

int zmbv_compact_init(ZmbvCompactEncoder* e) {
  *e = ZmbvCompactEncoder{};
  e->zlib = static_cast<z_stream*>(calloc(1, sizeof(z_stream)));
  e->previous = static_cast<uint8_t*>(calloc(PADDED_BYTES, 1));
  e->payload = static_cast<uint8_t*>(malloc(ZMBV_COMPACT_PAYLOAD_BYTES));
  if (!e->zlib || !e->previous || !e->payload ||
      deflateInit2(e->zlib, ZLIB_LEVEL, Z_DEFLATED, MAX_WBITS, ZLIB_MEMORY, ZLIB_STRATEGY) != Z_OK) {
    free(e->zlib);
    e->zlib = nullptr;
    zmbv_compact_free(e);
    return 0;
  }
  // The frame's own header (7 bytes at most), the zlib header and the sync flush's marker
  // around the Deflate blocks of the largest payload.
  e->chunk_capacity = uint32_t(deflateBound(e->zlib, ZMBV_COMPACT_PAYLOAD_BYTES)) + 64;
  e->chunk = static_cast<uint8_t*>(malloc(e->chunk_capacity));
  if (!e->chunk) {
    zmbv_compact_free(e);
    return 0;
  }
  return 1;
}

void zmbv_compact_free(ZmbvCompactEncoder* e) {
  if (e->zlib) {
    deflateEnd(e->zlib);
    free(e->zlib);
  }
  free(e->previous);
  free(e->payload);
  free(e->chunk);
  *e = ZmbvCompactEncoder{};
}

uint32_t zmbv_compact_encode_frame(ZmbvCompactEncoder* e, const uint8_t* frame8, const uint8_t* palette,
                                   uint32_t level, int key) {
  uint8_t colours[ZMBV_COMPACT_PALETTE_BYTES];
  shown_palette(palette, level, colours);
  uint32_t size = key || !e->started ? encode_key(e, frame8, colours) : encode_delta(e, frame8, colours);
  for (int y = 0; y < ZMBV_HEIGHT; y++) memcpy(padded_at(e->previous, 0, y), frame8 + y * WIDTH, WIDTH);
  memcpy(e->palette, colours, sizeof colours);
  e->started = size != 0;
  return size;
}

void zmbv_compact_chunks_free(ZmbvCompactChunks* chunks) {
  free(chunks->data);
  free(chunks->ends);
  *chunks = ZmbvCompactChunks{};
}

int zmbv_compact_encode_interval(ZmbvCompactEncoder* e, const ZmbvCompactFrame* frames, uint32_t count,
                                 ZmbvCompactChunks* out) {
  out->size = 0;
  out->count = 0;
  if (count > out->ends_capacity) {
    void* grown = realloc(out->ends, size_t(count) * sizeof(uint32_t));
    if (!grown) return 0;
    out->ends = static_cast<uint32_t*>(grown);
    out->ends_capacity = count;
  }
  for (uint32_t i = 0; i < count; i++) {
    const ZmbvCompactFrame& f = frames[i];
    uint32_t size = zmbv_compact_encode_frame(e, f.frame8, f.palette, f.level, i == 0);
    if (size == 0) {
      out->size = out->count = 0;
      return 0;
    }
    if (out->size + size > out->capacity) {
      uint32_t capacity = out->capacity ? out->capacity : 1u << 20;
      while (capacity < out->size + size) capacity *= 2;
      void* grown = realloc(out->data, capacity);
      if (!grown) {
        out->size = out->count = 0;
        return 0;
      }
      out->data = static_cast<uint8_t*>(grown);
      out->capacity = capacity;
    }
    memcpy(out->data + out->size, e->chunk, size);
    out->size += size;
    out->ends[out->count++] = out->size;
  }
  return 1;
}

// The compact recording's ZMBV encoder (see zmbv_compact.h): the palette with its fade, each
// block's vector and XOR data into the payload, and zlib's Deflate over it.
#include "recorder/zmbv_compact.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "platform/vga.h"

namespace {

constexpr int WIDTH = ZMBV_WIDTH;
constexpr int BLOCK = ZMBV_COMPACT_BLOCK;
constexpr int BLOCKS_X = ZMBV_COMPACT_BLOCKS_X;
constexpr int PAD = ZMBV_COMPACT_PAD;
constexpr int STRIDE = ZMBV_COMPACT_PADDED_WIDTH;
constexpr uint8_t FORMAT_8BPP = 4;
constexpr uint8_t VECTOR_XOR = 1;  // bit 0 of a block's x entry: XOR data follows

// zlib at level 9 with the largest match state, in two streams that differ in what they look
// for. A key frame (a whole picture) takes the matcher (matches of more than five bytes, hash
// chains followed 128 deep). A delta's payload is the table and XOR data, mostly runs of zeros
// where vectors leave nothing: run-length matches alone (distance 1) take those at a tenth of
// the matcher's time and, on most of the show's frames, in fewer bytes. The matcher tries too,
// and the smaller of the two is kept, where runs leave more than an eighth of the payload (XOR
// data of ground that changes as it moves, whose patterns repeat further back: chains 32 deep)
// and where the payload is small (a picture that hardly moves: its table repeats the frame
// before's, found 128 deep at little cost). On the show's frames: 28.2 MB of video, against
// 26.9 MB with the matcher alone 2048 deep, in an eighth of the time (bench/recorder/compact.sh).
constexpr int ZLIB_LEVEL = 9;
constexpr int ZLIB_MEMORY = 9;
constexpr int KEY_CHAIN = 128, DELTA_CHAIN = 32, SMALL_CHAIN = 128;
constexpr int GOOD_LENGTH = 32, LAZY = 258, NICE_LENGTH = 258;
constexpr uint32_t RUNS_ENOUGH = 8;       // runs alone do when they take at most 1/8 of the payload
constexpr uint32_t SMALL_PAYLOAD = 8192;  // and the payload is at least this long
constexpr uint32_t PRIMED_LEAST = 2048;   // bytes of the window the matcher is primed with at least
// The zlib header a key frame's stream begins with: Deflate, a 32 KB window, level 9 (as zlib
// writes it).
constexpr uint8_t ZLIB_HEADER[2] = {0x78, 0xDA};

uint8_t* padded_at(uint8_t* padded, int x, int y) { return padded + (y + PAD) * STRIDE + x + PAD; }

// The palette as the recording shows it: each 6-bit component widened to 8 bits and scaled by
// the level, exactly as the default recording converts its pixels.
void shown_palette(const uint8_t* palette, uint32_t level, uint8_t* out) {
  for (uint32_t i = 0; i < ZMBV_COMPACT_PALETTE_BYTES; i++)
    out[i] = uint8_t((level * vga_dac_to_8bit(palette[i])) >> 8);
}

// The candidates for block b: the vectors already chosen for its neighbours to the left and
// above (a scroll moves them all alike), each once and none of them (0, 0), which is tried first.
int neighbours(const int8_t (*chosen)[2], int bx, int by, ZmbvCompactVector* out) {
  int b = by * BLOCKS_X + bx, n = 0;
  int at[4], count = 0;
  if (bx > 0) at[count++] = b - 1;
  if (by > 0) {
    at[count++] = b - BLOCKS_X;
    if (bx + 1 < BLOCKS_X) at[count++] = b - BLOCKS_X + 1;
    if (bx > 0) at[count++] = b - BLOCKS_X - 1;
  }
  for (int i = 0; i < count; i++) {
    ZmbvCompactVector v{chosen[at[i]][0], chosen[at[i]][1]};
    bool seen = v.dx == 0 && v.dy == 0;
    for (int k = 0; k < n && !seen; k++) seen = out[k].dx == v.dx && out[k].dy == v.dy;
    if (!seen) out[n++] = v;
  }
  return n;
}

uint32_t key_payload(const uint8_t* frame8, const uint8_t* colours, uint8_t* payload) {
  memcpy(payload, colours, ZMBV_COMPACT_PALETTE_BYTES);
  memcpy(payload + ZMBV_COMPACT_PALETTE_BYTES, frame8, ZMBV_COMPACT_PIXELS);
  return ZMBV_COMPACT_PALETTE_BYTES + ZMBV_COMPACT_PIXELS;
}

uint32_t delta_payload(ZmbvCompactEncoder* e, const uint8_t* frame8, const uint8_t* colours,
                       const uint8_t* colours_before, uint8_t* payload, uint8_t* flags) {
  uint8_t* out = payload;
  *flags = 0;
  if (memcmp(colours, colours_before, ZMBV_COMPACT_PALETTE_BYTES) != 0) {
    *flags = ZMBV_COMPACT_FLAG_PALETTE;
    for (uint32_t i = 0; i < ZMBV_COMPACT_PALETTE_BYTES; i++) *out++ = colours[i] ^ colours_before[i];
  }
  uint8_t* table = out;
  out += ZMBV_COMPACT_TABLE_BYTES;
  int8_t chosen[ZMBV_COMPACT_BLOCKS][2];
  for (int by = 0; by < ZMBV_COMPACT_BLOCKS_Y; by++) {
    for (int bx = 0; bx < BLOCKS_X; bx++) {
      int b = by * BLOCKS_X + bx, x = bx * BLOCK, y = by * BLOCK;
      ZmbvCompactVector tried[4];
      int n = neighbours(chosen, bx, by, tried);
      ZmbvCompactMatch m = zmbv_compact_search(frame8, e->padded, x, y, tried, n);
      chosen[b][0] = int8_t(m.v.dx);
      chosen[b][1] = int8_t(m.v.dy);
      // x then y, each a signed value shifted left by one; bit 0 of x when XOR data follows.
      table[b * 2] = uint8_t((m.v.dx * 2) | (m.cost > 0 ? VECTOR_XOR : 0));
      table[b * 2 + 1] = uint8_t(m.v.dy * 2);
      if (m.cost == 0) continue;
      const uint8_t* reference = padded_at(e->padded, x + m.v.dx, y + m.v.dy);
      for (int r = 0; r < BLOCK; r++) {
        uint64_t a, c;
        memcpy(&a, frame8 + (y + r) * WIDTH + x, 8);
        memcpy(&c, reference + r * STRIDE, 8);
        a ^= c;
        memcpy(out, &a, 8);
        out += 8;
      }
    }
  }
  return uint32_t(out - payload);
}

// Deflates payload[0..size) behind `header` bytes already in `out` on stream z with the given
// chain length, primed with `window` (which may be empty), to the end of the frame (a sync
// flush); the chunk's size, or 0 when the stream fails.
uint32_t deflate_into(z_stream* z, uint8_t* out, uint32_t header, const uint8_t* payload, uint32_t size,
                      int chain, const uint8_t* window, uint32_t window_size) {
  // A reset takes the level's own search settings back: the tuning follows it.
  if (deflateReset(z) != Z_OK || deflateTune(z, GOOD_LENGTH, LAZY, NICE_LENGTH, chain) != Z_OK) return 0;
  if (window_size > 0 && deflateSetDictionary(z, window, window_size) != Z_OK) return 0;
  z->next_in = const_cast<uint8_t*>(payload);
  z->avail_in = size;
  z->next_out = out + header;
  z->avail_out = ZMBV_COMPACT_CHUNK_MOST - header;
  int r = deflate(z, Z_SYNC_FLUSH);
  // The chunk holds more than Deflate's bound for the largest payload: the flush completes.
  if (r != Z_OK || z->avail_in != 0 || z->avail_out == 0) return 0;
  return ZMBV_COMPACT_CHUNK_MOST - z->avail_out;
}

}  // namespace

int zmbv_compact_init(ZmbvCompactEncoder* e) {
  *e = ZmbvCompactEncoder{};
  e->zlib = static_cast<z_stream*>(calloc(1, sizeof(z_stream)));
  e->runs = static_cast<z_stream*>(calloc(1, sizeof(z_stream)));
  e->padded = static_cast<uint8_t*>(calloc(ZMBV_COMPACT_PADDED_BYTES, 1));
  e->chunk = static_cast<uint8_t*>(malloc(ZMBV_COMPACT_CHUNK_MOST));
  e->other = static_cast<uint8_t*>(malloc(ZMBV_COMPACT_CHUNK_MOST));
  e->window = static_cast<uint8_t*>(malloc(ZMBV_COMPACT_WINDOW));
  e->previous = static_cast<uint8_t*>(malloc(ZMBV_COMPACT_PIXELS));
  e->payload = static_cast<uint8_t*>(malloc(ZMBV_COMPACT_PAYLOAD_BYTES));
  // deflateEnd (in zmbv_compact_free) leaves a stream alone that never began.
  bool ok = e->zlib && e->runs && e->padded && e->chunk && e->other && e->window && e->previous &&
            e->payload &&
            deflateInit2(e->zlib, ZLIB_LEVEL, Z_DEFLATED, -MAX_WBITS, ZLIB_MEMORY, Z_FILTERED) == Z_OK &&
            deflateInit2(e->runs, ZLIB_LEVEL, Z_DEFLATED, -MAX_WBITS, ZLIB_MEMORY, Z_RLE) == Z_OK;
  if (!ok) {
    zmbv_compact_free(e);
    return 0;
  }
  return 1;
}

void zmbv_compact_free(ZmbvCompactEncoder* e) {
  z_stream* streams[2] = {e->zlib, e->runs};
  for (z_stream* z : streams) {
    if (!z) continue;
    deflateEnd(z);
    free(z);
  }
  free(e->padded);
  free(e->chunk);
  free(e->other);
  free(e->window);
  free(e->previous);
  free(e->payload);
  *e = ZmbvCompactEncoder{};
}

uint32_t zmbv_compact_payload(ZmbvCompactEncoder* e, const ZmbvPicture& picture, const ZmbvPicture* before,
                              uint8_t* payload, uint8_t* flags) {
  uint8_t colours[ZMBV_COMPACT_PALETTE_BYTES];
  shown_palette(picture.palette, picture.level, colours);
  if (!before) {
    // The palette flag too: a key frame's palette is always there, and this says so to a
    // decoder that reads only the flag.
    *flags = ZMBV_COMPACT_FLAG_KEY | ZMBV_COMPACT_FLAG_PALETTE;
    return key_payload(picture.frame8, colours, payload);
  }
  uint8_t colours_before[ZMBV_COMPACT_PALETTE_BYTES];
  shown_palette(before->palette, before->level, colours_before);
  for (int y = 0; y < ZMBV_HEIGHT; y++) memcpy(padded_at(e->padded, 0, y), before->frame8 + y * WIDTH, WIDTH);
  return delta_payload(e, picture.frame8, colours, colours_before, payload, flags);
}

uint32_t zmbv_compact_compress(ZmbvCompactEncoder* e, const uint8_t* payload, uint32_t size, uint8_t flags,
                               const uint8_t* window, uint32_t window_size) {
  if (flags & ZMBV_COMPACT_FLAG_KEY) {
    const uint8_t header[9] = {flags, 0, 1, 1, FORMAT_8BPP, BLOCK, BLOCK, ZLIB_HEADER[0], ZLIB_HEADER[1]};
    memcpy(e->chunk, header, sizeof header);
    return deflate_into(e->zlib, e->chunk, sizeof header, payload, size, KEY_CHAIN, nullptr, 0);
  }
  e->chunk[0] = flags;
  // Runs reach back one byte: the window's last is all they need of it.
  uint32_t runs = deflate_into(e->runs, e->chunk, 1, payload, size, DELTA_CHAIN,
                               window_size ? window + window_size - 1 : nullptr, window_size ? 1 : 0);
  if (runs == 0 || (size >= SMALL_PAYLOAD && (runs - 1) * RUNS_ENOUGH <= size)) return runs;
  e->other[0] = flags;
  // Priming costs a hash insertion a byte: a small payload takes what its matches find (the
  // tables of the frames just before it), eight times its size.
  uint32_t primed = size * 8 > PRIMED_LEAST ? size * 8 : PRIMED_LEAST;
  if (primed > window_size) primed = window_size;
  uint32_t matches =
      deflate_into(e->zlib, e->other, 1, payload, size, size < SMALL_PAYLOAD ? SMALL_CHAIN : DELTA_CHAIN,
                   window + window_size - primed, primed);
  if (matches == 0 || matches >= runs) return runs;
  memcpy(e->chunk, e->other, matches);
  return matches;
}

void zmbv_compact_window_add(uint8_t* window, uint32_t* window_size, const uint8_t* payload, uint32_t size) {
  if (size >= ZMBV_COMPACT_WINDOW) {
    memcpy(window, payload + size - ZMBV_COMPACT_WINDOW, ZMBV_COMPACT_WINDOW);
    *window_size = ZMBV_COMPACT_WINDOW;
    return;
  }
  uint32_t kept = *window_size + size > ZMBV_COMPACT_WINDOW ? ZMBV_COMPACT_WINDOW - size : *window_size;
  memmove(window, window + *window_size - kept, kept);
  memcpy(window + kept, payload, size);
  *window_size = kept + size;
}

uint32_t zmbv_compact_encode_frame(ZmbvCompactEncoder* e, const uint8_t* frame8, const uint8_t* palette,
                                   uint32_t level, int key) {
  key = key || !e->started;
  const ZmbvPicture picture{frame8, palette, level};
  const ZmbvPicture before{e->previous, e->palette, e->level};
  uint8_t flags;
  uint32_t size = zmbv_compact_payload(e, picture, key ? nullptr : &before, e->payload, &flags);
  if (key) e->window_size = 0;
  uint32_t chunk = zmbv_compact_compress(e, e->payload, size, flags, e->window, e->window_size);
  zmbv_compact_window_add(e->window, &e->window_size, e->payload, size);
  memcpy(e->previous, frame8, ZMBV_COMPACT_PIXELS);
  memcpy(e->palette, palette, ZMBV_COMPACT_PALETTE_BYTES);
  e->level = level;
  e->started = chunk != 0;
  return chunk;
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

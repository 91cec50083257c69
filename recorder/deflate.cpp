// Fixed-Huffman Deflate writer with a two-candidate matcher (see deflate.h). The code tables are
// those of RFC 1951 section 3.2.6, kept bit-reversed so a code goes into the stream in one OR.
#include "recorder/deflate.h"

#include <cstring>

namespace {

// RFC 1951 section 3.2.5: length codes 257..285 and distance codes 0..29.
constexpr uint16_t LENGTH_BASE[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t LENGTH_EXTRA[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t DIST_BASE[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t DIST_EXTRA[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

constexpr uint32_t reverse_bits(uint32_t code, int count) {
  uint32_t r = 0;
  for (int i = 0; i < count; i++) r |= ((code >> i) & 1u) << (count - 1 - i);
  return r;
}

// Fixed Huffman code of literal/length symbol v: (code, bit count), most significant bit first.
constexpr void fixed_code(uint32_t v, uint32_t* code, int* count) {
  if (v < 144) {
    *code = 0x30 + v;
    *count = 8;
  } else if (v < 256) {
    *code = 0x190 + (v - 144);
    *count = 9;
  } else if (v < 280) {
    *code = v - 256;
    *count = 7;
  } else {
    *code = 0xC0 + (v - 280);
    *count = 8;
  }
}

struct Tables {
  uint16_t literal_bits[288];  // bit-reversed code of each literal/length symbol
  uint8_t literal_count[288];
  uint32_t length_bits[259];  // match length 3..258: symbol code and extra bits, stream order
  uint8_t length_count[259];
};

constexpr Tables make_tables() {
  Tables t{};
  for (uint32_t v = 0; v < 288; v++) {
    uint32_t code = 0;
    int count = 0;
    fixed_code(v, &code, &count);
    t.literal_bits[v] = uint16_t(reverse_bits(code, count));
    t.literal_count[v] = uint8_t(count);
  }
  for (uint32_t length = 3; length <= 258; length++) {
    int i = 28;
    while (LENGTH_BASE[i] > length) i--;
    uint32_t bits = t.literal_bits[257 + i];
    int count = t.literal_count[257 + i];
    bits |= (length - LENGTH_BASE[i]) << count;
    count += LENGTH_EXTRA[i];
    t.length_bits[length] = bits;
    t.length_count[length] = uint8_t(count);
  }
  return t;
}

constexpr Tables TABLES = make_tables();

inline uint64_t load64(const uint8_t* p) {
  uint64_t v;
  memcpy(&v, p, 8);
  return v;
}

// Number of equal bytes at a[0..] and b[0..], at most limit.
inline uint32_t match_length(const uint8_t* a, const uint8_t* b, uint32_t limit) {
  uint32_t n = 0;
  while (n + 8 <= limit) {
    uint64_t diff = load64(a + n) ^ load64(b + n);
    if (diff != 0) return n + uint32_t(__builtin_ctzll(diff) >> 3);
    n += 8;
  }
  while (n < limit && a[n] == b[n]) n++;
  return n;
}

}  // namespace

void deflate_reset(DeflateWriter* d, ByteBuffer* out) {
  d->fill = 0;
  d->bit_buffer = 0;
  d->bit_count = 0;
  d->out = out;
}

void deflate_flush_output(DeflateWriter* d) {
  if (d->fill > 0) byte_buffer_append(d->out, d->staging, uint32_t(d->fill));
  d->fill = 0;
}

void deflate_put_byte(DeflateWriter* d, uint32_t b) {
  d->staging[d->fill++] = uint8_t(b);
  if (d->fill == DEFLATE_STAGING_BYTES) deflate_flush_output(d);
}

void deflate_put_bits(DeflateWriter* d, uint32_t value, int count) {
  d->bit_buffer |= value << d->bit_count;
  d->bit_count += count;
  while (d->bit_count >= 8) {
    deflate_put_byte(d, d->bit_buffer & 0xFF);
    d->bit_buffer >>= 8;
    d->bit_count -= 8;
  }
}

void deflate_put_code(DeflateWriter* d, uint32_t code, int count) {
  deflate_put_bits(d, reverse_bits(code, count), count);
}

void deflate_put_literal(DeflateWriter* d, uint32_t symbol) {
  deflate_put_bits(d, TABLES.literal_bits[symbol], TABLES.literal_count[symbol]);
}

// Distance code of a distance 1..32768: the last entry of the base table not above it.
static int distance_code(uint32_t distance) {
  if (distance <= 4) return int(distance) - 1;
  uint32_t v = distance - 1;
  int top = 31 - __builtin_clz(v);
  return 2 * top + int((v >> (top - 1)) & 1);
}

void deflate_put_match(DeflateWriter* d, uint32_t length, uint32_t distance) {
  deflate_put_bits(d, TABLES.length_bits[length], TABLES.length_count[length]);
  int j = distance_code(distance);
  deflate_put_bits(d, reverse_bits(uint32_t(j), 5) | ((distance - DIST_BASE[j]) << 5), 5 + DIST_EXTRA[j]);
}

void deflate_begin_fixed_block(DeflateWriter* d) {
  deflate_put_bits(d, 0, 1);  // not the final block
  deflate_put_bits(d, 1, 2);  // fixed Huffman codes
}

void deflate_align(DeflateWriter* d) {
  if (d->bit_count > 0) deflate_put_bits(d, 0, 8 - d->bit_count);
}

void deflate_sync_flush(DeflateWriter* d) {
  deflate_put_literal(d, 256);  // end of block
  deflate_put_bits(d, 0, 1);    // not final
  deflate_put_bits(d, 0, 2);    // stored block
  deflate_align(d);
  deflate_put_byte(d, 0x00);
  deflate_put_byte(d, 0x00);
  deflate_put_byte(d, 0xFF);
  deflate_put_byte(d, 0xFF);
  deflate_flush_output(d);
}

namespace {

// The compressor's bit writer, kept in registers over a whole buffer. Each put stores the
// whole pending word and then keeps only the last partial byte (at most 7 bits), so there is no
// branch per symbol; the staging buffer is spilled when fewer than 8 bytes are left. It produces
// the same bytes as deflate_put_bits.
struct FastBits {
  DeflateWriter* d;
  uint64_t bits;
  int count;
  int32_t fill;

  void put(uint64_t value, int n) {
    if (fill > DEFLATE_STAGING_BYTES - 8) spill();
    bits |= value << count;
    count += n;
    memcpy(d->staging + fill, &bits, 8);
    fill += count >> 3;
    bits >>= count & ~7;
    count &= 7;
  }
  void spill() {
    d->fill = fill;
    deflate_flush_output(d);
    fill = 0;
  }
};

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the matcher's word compares assume little-endian");

inline uint32_t load32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}

// For each byte i of x, bit 8i+7 is set when bytes i, i+1 and i+2 of x are all zero: where the
// XOR of two words has such a run, a match of at least 3 starts.
inline uint64_t three_zero_mask(uint64_t x) {
  constexpr uint64_t LOW7 = 0x7F7F7F7F7F7F7F7Full, HIGH = 0x8080808080808080ull;
  uint64_t zero = ~(((x & LOW7) + LOW7) | x) & HIGH;
  return zero & (zero >> 8) & (zero >> 16);
}

// Whether the first three bytes at a and b agree: the least a match needs.
inline bool three_equal(const uint8_t* a, const uint8_t* b) {
  return ((load32(a) ^ load32(b)) & 0xFFFFFFu) == 0;
}

template <bool HAS_REFERENCE>
void compress(DeflateWriter* d, const uint8_t* data, const uint8_t* reference, uint32_t length) {
  FastBits w{d, d->bit_buffer, d->bit_count, d->fill};
  const int dist_code_ref = distance_code(length);
  const uint32_t dist4_bits = reverse_bits(uint32_t(distance_code(4)), 5);
  const uint32_t ref_bits =
      reverse_bits(uint32_t(dist_code_ref), 5) | ((length - DIST_BASE[dist_code_ref]) << 5);
  const int ref_count = 5 + DIST_EXTRA[dist_code_ref];

  uint32_t pos = 0;
  while (pos < length) {
    // Most bytes of noisy pictures match neither candidate: settle four of them at once with
    // one word compare per candidate, then single bytes the same way, before measuring any run.
    if (pos >= 4 && pos + 8 <= length) {
      uint64_t word = load64(data + pos);
      uint64_t starts = three_zero_mask(word ^ load64(data + pos - 4));
      if (HAS_REFERENCE) starts |= three_zero_mask(word ^ load64(reference + pos));
      if ((starts & 0x80808080u) == 0) {
        uint64_t code = 0;
        int n = 0;
        for (int i = 0; i < 4; i++) {
          uint32_t v = data[pos + uint32_t(i)];
          code |= uint64_t(TABLES.literal_bits[v]) << n;
          n += TABLES.literal_count[v];
        }
        w.put(code, n);
        pos += 4;
        continue;
      }
    }
    if (pos + 4 <= length && !(pos >= 4 && three_equal(data + pos, data + pos - 4)) &&
        !(HAS_REFERENCE && three_equal(data + pos, reference + pos))) {
      uint32_t v = data[pos++];
      uint64_t code = TABLES.literal_bits[v];
      int n = TABLES.literal_count[v];
      // Noise comes in runs of literals: two go out in one put when the next one is a literal too.
      if (pos + 4 <= length && !(pos >= 4 && three_equal(data + pos, data + pos - 4)) &&
          !(HAS_REFERENCE && three_equal(data + pos, reference + pos))) {
        uint32_t u = data[pos++];
        code |= uint64_t(TABLES.literal_bits[u]) << n;
        n += TABLES.literal_count[u];
      }
      w.put(code, n);
      continue;
    }
    uint32_t limit = length - pos;
    if (limit > DEFLATE_MAX_MATCH) limit = DEFLATE_MAX_MATCH;
    uint32_t best = 0;
    bool from_reference = false;
    if (pos >= 4) best = match_length(data + pos, data + pos - 4, limit);
    if (HAS_REFERENCE) {
      uint32_t m = match_length(data + pos, reference + pos, limit);
      if (m > best) {  // a tie keeps distance 4
        best = m;
        from_reference = true;
      }
    }
    if (best < 3) {
      uint32_t v = data[pos++];
      w.put(TABLES.literal_bits[v], TABLES.literal_count[v]);
      continue;
    }
    w.put(TABLES.length_bits[best], TABLES.length_count[best]);
    if (from_reference)
      w.put(ref_bits, ref_count);
    else
      w.put(dist4_bits, 5);
    pos += best;
  }
  // Every put leaves at most 7 bits pending, as the byte-wise writer does between calls.
  d->bit_buffer = uint32_t(w.bits);
  d->bit_count = w.count;
  d->fill = w.fill;
}

}  // namespace

void deflate_compress_buffer(DeflateWriter* d, const uint8_t* data, const uint8_t* reference,
                             uint32_t length) {
  if (reference != nullptr)
    compress<true>(d, data, reference, length);
  else
    compress<false>(d, data, nullptr, length);
}

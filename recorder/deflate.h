// A small Deflate (RFC 1951) writer for the ZMBV encoder: fixed Huffman blocks only, a bit
// writer, and a matcher that tries exactly two candidate distances per position (4 bytes back,
// one 32-bit pixel; and a caller-given reference, the same bytes one row up). Output is staged
// in 16 KB and then appended to the writer's output in memory (the encoder's chunk). Each
// writer is a record of its own, so encoders on several threads each use theirs.
#pragma once

#include <cstdint>

#include "recorder/byte_buffer.h"

constexpr int32_t DEFLATE_STAGING_BYTES = 16384;
constexpr uint32_t DEFLATE_MAX_MATCH = 258;

struct DeflateWriter {
  uint8_t staging[DEFLATE_STAGING_BYTES];  // compressed bytes not yet written
  int32_t fill;                            // bytes used in staging
  uint32_t bit_buffer;                     // bits not yet formed into a byte, lowest first
  int32_t bit_count;                       // valid bits in bit_buffer (0..7 between calls)
  ByteBuffer* out;                         // where the staged bytes go
};

// Empty staging buffer and bit buffer, the staged bytes going to out from now on: at the start
// of every frame.
void deflate_reset(DeflateWriter* d, ByteBuffer* out);
void deflate_put_byte(DeflateWriter* d, uint32_t b);
void deflate_put_bits(DeflateWriter* d, uint32_t value, int count);
void deflate_put_code(DeflateWriter* d, uint32_t code, int count);
void deflate_put_literal(DeflateWriter* d, uint32_t symbol);
void deflate_put_match(DeflateWriter* d, uint32_t length, uint32_t distance);
void deflate_begin_fixed_block(DeflateWriter* d);
void deflate_align(DeflateWriter* d);
void deflate_sync_flush(DeflateWriter* d);
// Emits data[0..length) as literals and matches. reference (or null) holds the bytes emitted
// exactly length bytes before data in the uncompressed stream.
void deflate_compress_buffer(DeflateWriter* d, const uint8_t* data, const uint8_t* reference,
                             uint32_t length);
// Appends the staged bytes to the output (which remembers an allocation that failed).
void deflate_flush_output(DeflateWriter* d);

// ZMBV encoder (see zmbv.h). A key frame starts a new zlib stream; every frame ends on a
// sync-flush boundary, so a decoder inflates each chunk on its own and the stream is never
// finished (no final block, no Adler-32).
#include "recorder/zmbv.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "recorder/avi.h"
#include "recorder/deflate.h"
#include "platform/vga.h"

ZmbvEncoder zmbv_encoder;

int zmbv_alloc() { return zmbv_alloc_size(ZMBV_WIDTH, ZMBV_HEIGHT); }

int zmbv_alloc_size(int width, int height) {
  ZmbvEncoder& z = zmbv_encoder;
  zmbv_free();
  if (width < ZMBV_BLOCK || width > ZMBV_WIDTH || width % ZMBV_BLOCK != 0 || height < 1 ||
      height > ZMBV_HEIGHT)
    return 0;
  z.width = width;
  z.height = height;
  z.blocks_x = width / ZMBV_BLOCK;
  z.blocks_y = (height + ZMBV_BLOCK - 1) / ZMBV_BLOCK;
  const size_t pixels = size_t(width) * size_t(height);
  z.current = static_cast<uint8_t*>(calloc(pixels * 4, 1));
  z.previous = static_cast<uint8_t*>(calloc(pixels * 4, 1));
  z.rows[0] = static_cast<uint8_t*>(calloc(ZMBV_ROW_BYTES, 1));
  z.rows[1] = static_cast<uint8_t*>(calloc(ZMBV_ROW_BYTES, 1));
  z.last_frame8 = static_cast<uint8_t*>(calloc(pixels, 1));
  if (!z.current || !z.previous || !z.rows[0] || !z.rows[1] || !z.last_frame8) {
    zmbv_free();
    return 0;
  }
  return 1;
}

void zmbv_free() {
  ZmbvEncoder& z = zmbv_encoder;
  free(z.current);
  free(z.previous);
  free(z.rows[0]);
  free(z.rows[1]);
  free(z.last_frame8);
  z = ZmbvEncoder{};
}

static int block_rows(int by) {
  int rows = zmbv_encoder.height - by * ZMBV_BLOCK;
  return rows < ZMBV_BLOCK ? rows : ZMBV_BLOCK;  // the show's bottom block row has 8
}

constexpr uint32_t BLOCK_ROW_BYTES = ZMBV_BLOCK * 4;  // 64

static uint32_t row_bytes() { return uint32_t(zmbv_encoder.width) * 4; }

static uint32_t block_start(int by, int bx) {
  return uint32_t(by * ZMBV_BLOCK) * row_bytes() + uint32_t(bx) * BLOCK_ROW_BYTES;
}

// Copies the 32-bit pixels of one block from one frame to another.
static void copy_block(uint8_t* to, const uint8_t* from, int by, int bx) {
  uint32_t start = block_start(by, bx);
  for (int r = 0; r < block_rows(by); r++) {
    uint32_t at = start + uint32_t(r) * row_bytes();
    memcpy(to + at, from + at, BLOCK_ROW_BYTES);
  }
}

void zmbv_swap_frames() {
  ZmbvEncoder& z = zmbv_encoder;
  if (z.partial) {
    // `previous` already holds every block that did not change.
    for (int b = 0; b < z.blocks_x * z.blocks_y; b++)
      if (z.changed8[b]) copy_block(z.previous, z.current, b / z.blocks_x, b % z.blocks_x);
    z.partial = 0;
  } else {
    std::swap(z.current, z.previous);
  }
  z.last_valid = 1;
}

void zmbv_convert_frame(const uint8_t* frame8, const uint8_t* palette, uint32_t level) {
  ZmbvEncoder& z = zmbv_encoder;
  uint32_t table[256];
  uint8_t* entry = reinterpret_cast<uint8_t*>(table);
  for (int i = 0; i < 256; i++) {
    for (int c = 0; c < 3; c++) {
      uint32_t expanded = vga_dac_to_8bit(palette[i * 3 + c]);
      entry[i * 4 + 2 - c] = uint8_t((level * expanded) >> 8);  // stored blue, green, red
    }
    entry[i * 4 + 3] = 0;
  }
  uint8_t* out = z.current;
  const int width = z.width, pixels = z.width * z.height;
  z.partial = z.last_valid && memcmp(table, z.last_table, sizeof table) == 0;
  if (z.partial) {
    for (int by = 0; by < z.blocks_y; by++) {
      // A whole row of blocks with the same indices is the common case: one compare settles it.
      int band = (by * ZMBV_BLOCK) * width;
      if (memcmp(frame8 + band, z.last_frame8 + band, size_t(block_rows(by)) * width) == 0) {
        memset(z.changed8 + by * z.blocks_x, 0, size_t(z.blocks_x));
        continue;
      }
      for (int bx = 0; bx < z.blocks_x; bx++) {
        int changed = 0;
        for (int r = 0; r < block_rows(by) && !changed; r++) {
          int at = (by * ZMBV_BLOCK + r) * width + bx * ZMBV_BLOCK;
          changed = memcmp(frame8 + at, z.last_frame8 + at, ZMBV_BLOCK) != 0;
        }
        z.changed8[by * z.blocks_x + bx] = uint8_t(changed);
        if (!changed) continue;
        for (int r = 0; r < block_rows(by); r++) {
          int at = (by * ZMBV_BLOCK + r) * width + bx * ZMBV_BLOCK;
          for (int x = 0; x < ZMBV_BLOCK; x++) memcpy(out + (at + x) * 4, &table[frame8[at + x]], 4);
          memcpy(z.last_frame8 + at, frame8 + at, ZMBV_BLOCK);
        }
      }
    }
  } else {
    for (int p = 0; p < pixels; p++) memcpy(out + p * 4, &table[frame8[p]], 4);
    memcpy(z.last_table, table, sizeof table);
    memcpy(z.last_frame8, frame8, size_t(pixels));
  }
  // Until the swap, `previous` is still the frame before this one.
  z.last_valid = 0;
}

static void encode_key() {
  static const uint8_t header[9] = {
      0x01,        // key frame
      0,    1,     // format version 0.1
      1,           // zlib compression
      8,           // 32 bits per pixel
      16,   16,    // block size
      0x78, 0x01,  // zlib header: 32 KB window, fastest level
  };
  ZmbvEncoder& z = zmbv_encoder;
  if (z.partial) {
    // A key frame needs the whole picture: take the unchanged blocks from the previous frame.
    for (int b = 0; b < z.blocks_x * z.blocks_y; b++)
      if (!z.changed8[b]) copy_block(z.current, z.previous, b / z.blocks_x, b % z.blocks_x);
    z.partial = 0;
  }
  for (uint8_t b : header) deflate_put_byte(b);
  deflate_begin_fixed_block();
  const uint8_t* frame = z.current;
  const uint32_t row_size = row_bytes();
  for (int y = 0; y < z.height; y++) {
    const uint8_t* row = frame + y * row_size;
    deflate_compress_buffer(row, y > 0 ? row - row_size : nullptr, row_size);
  }
}

static void encode_delta() {
  ZmbvEncoder& z = zmbv_encoder;
  deflate_put_byte(0x00);  // delta frame, no palette
  deflate_begin_fixed_block();
  // Two bytes a block, the table padded to a multiple of four bytes (the show's 520 needs none).
  uint8_t table[ZMBV_TABLE_BYTES];
  const uint32_t table_bytes = (uint32_t(z.blocks_x * z.blocks_y) * 2 + 3) & ~3u;
  memset(table, 0, sizeof table);
  for (int by = 0; by < z.blocks_y; by++) {
    for (int bx = 0; bx < z.blocks_x; bx++) {
      // Same indices in the same colours: the block cannot have changed.
      if (z.partial && !z.changed8[by * z.blocks_x + bx]) continue;
      uint32_t start = block_start(by, bx);
      for (int r = 0; r < block_rows(by); r++) {
        uint32_t at = start + uint32_t(r) * row_bytes();
        if (memcmp(z.current + at, z.previous + at, BLOCK_ROW_BYTES) != 0) {
          table[(by * z.blocks_x + bx) * 2] = 1;  // vector (0, 0), XOR data follows
          break;
        }
      }
    }
  }
  deflate_compress_buffer(table, nullptr, table_bytes);
  int free_row = 0;
  for (int by = 0; by < z.blocks_y; by++) {
    for (int bx = 0; bx < z.blocks_x; bx++) {
      if (!table[(by * z.blocks_x + bx) * 2]) continue;
      uint32_t start = block_start(by, bx);
      const uint8_t* reference = nullptr;
      for (int r = 0; r < block_rows(by); r++) {
        uint32_t at = start + uint32_t(r) * row_bytes();
        uint8_t* x = z.rows[free_row];
        for (uint32_t i = 0; i < BLOCK_ROW_BYTES; i += 8) {
          uint64_t a, b;
          memcpy(&a, z.current + at + i, 8);
          memcpy(&b, z.previous + at + i, 8);
          a ^= b;
          memcpy(x + i, &a, 8);
        }
        deflate_compress_buffer(x, reference, BLOCK_ROW_BYTES);
        reference = x;
        free_row ^= 1;
      }
    }
  }
}

void zmbv_encode_frame(int key) {
  AviWriter& w = avi_writer;
  if (w.error != 0) return;
  uint32_t chunk_start = w.position;
  avi_write_fourcc("00dc");
  avi_write_u32(0);  // filled in once the size is known
  uint32_t data_start = w.position;
  deflate_reset();
  if (key)
    encode_key();
  else
    encode_delta();
  deflate_sync_flush();
  uint32_t size = w.position - data_start;
  if (size & 1) avi_write_u8(0);
  avi_patch_u32(data_start - 4, size);
  if (w.error != 0) return;
  if (avi_index_add("00dc", key ? AVI_FLAG_KEY_FRAME : 0, chunk_start - AVI_MOVI_BASE, size)) {
    if (size > w.largest_chunk) w.largest_chunk = size;
    if (size > w.largest_video_chunk) w.largest_video_chunk = size;
  }
}

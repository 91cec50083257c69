// ZMBV encoder (see zmbv.h). A key frame starts a new zlib stream; every frame ends on a
// sync-flush boundary, so a decoder inflates each chunk on its own and the stream is never
// finished (no final block, no Adler-32).
#include "recorder/zmbv.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/vga.h"

namespace {

constexpr uint32_t BLOCK_ROW_BYTES = ZMBV_BLOCK * 4;  // 64

int block_rows(const ZmbvEncoder* z, int by) {
  int rows = z->height - by * ZMBV_BLOCK;
  return rows < ZMBV_BLOCK ? rows : ZMBV_BLOCK;  // the show's bottom block row has 8
}

uint32_t row_bytes(const ZmbvEncoder* z) { return uint32_t(z->width) * 4; }

uint32_t block_start(const ZmbvEncoder* z, int by, int bx) {
  return uint32_t(by * ZMBV_BLOCK) * row_bytes(z) + uint32_t(bx) * BLOCK_ROW_BYTES;
}

// The 32-bit pixel of each palette entry at the picture's level, stored blue, green, red, 0.
void colour_table(const ZmbvPicture& picture, uint32_t table[256]) {
  uint8_t* entry = reinterpret_cast<uint8_t*>(table);
  for (int i = 0; i < 256; i++) {
    for (int c = 0; c < 3; c++) {
      uint32_t expanded = vga_dac_to_8bit(picture.palette[i * 3 + c]);
      entry[i * 4 + 2 - c] = uint8_t((picture.level * expanded) >> 8);
    }
    entry[i * 4 + 3] = 0;
  }
}

void convert_all(int pixels, const uint8_t* frame8, const uint32_t table[256], uint8_t* out) {
  for (int p = 0; p < pixels; p++) memcpy(out + p * 4, &table[frame8[p]], 4);
}

void convert_block(const ZmbvEncoder* z, const uint8_t* frame8, const uint32_t table[256], uint8_t* out,
                   int by, int bx) {
  for (int r = 0; r < block_rows(z, by); r++) {
    int at = (by * ZMBV_BLOCK + r) * z->width + bx * ZMBV_BLOCK;
    for (int x = 0; x < ZMBV_BLOCK; x++) memcpy(out + (at + x) * 4, &table[frame8[at + x]], 4);
  }
}

// Copies the 32-bit pixels of one block from one frame to another.
void copy_block(const ZmbvEncoder* z, uint8_t* to, const uint8_t* from, int by, int bx) {
  uint32_t start = block_start(z, by, bx);
  for (int r = 0; r < block_rows(z, by); r++) {
    uint32_t at = start + uint32_t(r) * row_bytes(z);
    memcpy(to + at, from + at, BLOCK_ROW_BYTES);
  }
}

// Marks the blocks whose palette indices differ between the two pictures.
void mark_changed(ZmbvEncoder* z, const uint8_t* frame8, const uint8_t* before8) {
  uint8_t* changed8 = z->changed8;
  const int width = z->width;
  if (frame8 == before8) {  // the picture repeated
    memset(changed8, 0, size_t(z->blocks_x * z->blocks_y));
    return;
  }
  for (int by = 0; by < z->blocks_y; by++) {
    // A whole row of blocks with the same indices is the common case: one compare settles it.
    int band = (by * ZMBV_BLOCK) * width;
    if (memcmp(frame8 + band, before8 + band, size_t(block_rows(z, by)) * width) == 0) {
      memset(changed8 + by * z->blocks_x, 0, size_t(z->blocks_x));
      continue;
    }
    for (int bx = 0; bx < z->blocks_x; bx++) {
      int changed = 0;
      for (int r = 0; r < block_rows(z, by) && !changed; r++) {
        int at = (by * ZMBV_BLOCK + r) * width + bx * ZMBV_BLOCK;
        changed = memcmp(frame8 + at, before8 + at, ZMBV_BLOCK) != 0;
      }
      changed8[by * z->blocks_x + bx] = uint8_t(changed);
    }
  }
}

void encode_key(ZmbvEncoder* z) {
  static const uint8_t header[9] = {
      0x01,        // key frame
      0,    1,     // format version 0.1
      1,           // zlib compression
      8,           // 32 bits per pixel
      16,   16,    // block size
      0x78, 0x01,  // zlib header: 32 KB window, fastest level
  };
  DeflateWriter* d = &z->deflate;
  for (uint8_t b : header) deflate_put_byte(d, b);
  deflate_begin_fixed_block(d);
  const uint8_t* frame = z->current;
  const uint32_t row_size = row_bytes(z);
  for (int y = 0; y < z->height; y++) {
    const uint8_t* row = frame + y * row_size;
    deflate_compress_buffer(d, row, y > 0 ? row - row_size : nullptr, row_size);
  }
}

void encode_delta(ZmbvEncoder* z) {
  DeflateWriter* d = &z->deflate;
  deflate_put_byte(d, 0x00);  // delta frame, no palette
  deflate_begin_fixed_block(d);
  // Two bytes a block, the table padded to a multiple of four bytes (the show's 520 needs none).
  uint8_t table[ZMBV_TABLE_BYTES];
  const uint32_t table_bytes = (uint32_t(z->blocks_x * z->blocks_y) * 2 + 3) & ~3u;
  memset(table, 0, sizeof table);
  for (int by = 0; by < z->blocks_y; by++) {
    for (int bx = 0; bx < z->blocks_x; bx++) {
      // Same indices in the same colours: the block cannot have changed.
      if (z->partial && !z->changed8[by * z->blocks_x + bx]) continue;
      uint32_t start = block_start(z, by, bx);
      for (int r = 0; r < block_rows(z, by); r++) {
        uint32_t at = start + uint32_t(r) * row_bytes(z);
        if (memcmp(z->current + at, z->previous + at, BLOCK_ROW_BYTES) != 0) {
          table[(by * z->blocks_x + bx) * 2] = 1;  // vector (0, 0), XOR data follows
          break;
        }
      }
    }
  }
  deflate_compress_buffer(d, table, nullptr, table_bytes);
  int free_row = 0;
  for (int by = 0; by < z->blocks_y; by++) {
    for (int bx = 0; bx < z->blocks_x; bx++) {
      if (!table[(by * z->blocks_x + bx) * 2]) continue;
      uint32_t start = block_start(z, by, bx);
      const uint8_t* reference = nullptr;
      for (int r = 0; r < block_rows(z, by); r++) {
        uint32_t at = start + uint32_t(r) * row_bytes(z);
        uint8_t* x = z->rows[free_row];
        for (uint32_t i = 0; i < BLOCK_ROW_BYTES; i += 8) {
          uint64_t a, b;
          memcpy(&a, z->current + at + i, 8);
          memcpy(&b, z->previous + at + i, 8);
          a ^= b;
          memcpy(x + i, &a, 8);
        }
        deflate_compress_buffer(d, x, reference, BLOCK_ROW_BYTES);
        reference = x;
        free_row ^= 1;
      }
    }
  }
}

// Converts the picture to encode and encodes the delta against the picture before, which the
// encoder holds already when it encoded that frame itself; otherwise it converts that one whole
// first (an encoder that takes up a run of frames in the middle pays that once). Afterwards
// `previous` holds the whole picture just encoded.
void convert_and_encode_delta(ZmbvEncoder* z, uint64_t number, const ZmbvPicture& picture,
                              const ZmbvPicture& before) {
  if (z->held != number) {  // the encoder's last frame is not the one before
    colour_table(before, z->previous_table);
    convert_all(z->width * z->height, before.frame8, z->previous_table, z->previous);
  }
  z->partial = memcmp(z->table, z->previous_table, sizeof z->table) == 0;
  if (!z->partial) {
    convert_all(z->width * z->height, picture.frame8, z->table, z->current);
    encode_delta(z);
    std::swap(z->current, z->previous);
    memcpy(z->previous_table, z->table, sizeof z->table);
  } else {
    mark_changed(z, picture.frame8, before.frame8);
    const int blocks = z->blocks_x * z->blocks_y;
    for (int b = 0; b < blocks; b++)
      if (z->changed8[b])
        convert_block(z, picture.frame8, z->table, z->current, b / z->blocks_x, b % z->blocks_x);
    encode_delta(z);
    // `previous` already holds every block that did not change.
    for (int b = 0; b < blocks; b++)
      if (z->changed8[b]) copy_block(z, z->previous, z->current, b / z->blocks_x, b % z->blocks_x);
  }
  z->held = number + 1;
}

}  // namespace

int zmbv_alloc(ZmbvEncoder* z) { return zmbv_alloc_size(z, ZMBV_WIDTH, ZMBV_HEIGHT); }

int zmbv_alloc_size(ZmbvEncoder* z, int width, int height) {
  zmbv_free(z);
  if (width < ZMBV_BLOCK || width > ZMBV_WIDTH || width % ZMBV_BLOCK != 0 || height < 1 ||
      height > ZMBV_HEIGHT)
    return 0;
  z->width = width;
  z->height = height;
  z->blocks_x = width / ZMBV_BLOCK;
  z->blocks_y = (height + ZMBV_BLOCK - 1) / ZMBV_BLOCK;
  const size_t frame_bytes = size_t(width) * size_t(height) * 4;
  z->current = static_cast<uint8_t*>(calloc(frame_bytes, 1));
  z->previous = static_cast<uint8_t*>(calloc(frame_bytes, 1));
  z->rows[0] = static_cast<uint8_t*>(calloc(ZMBV_ROW_BYTES, 1));
  z->rows[1] = static_cast<uint8_t*>(calloc(ZMBV_ROW_BYTES, 1));
  if (!z->current || !z->previous || !z->rows[0] || !z->rows[1]) {
    zmbv_free(z);
    return 0;
  }
  return 1;
}

void zmbv_free(ZmbvEncoder* z) {
  free(z->current);
  free(z->previous);
  free(z->rows[0]);
  free(z->rows[1]);
  *z = ZmbvEncoder{};
}

void zmbv_convert_frame(const ZmbvPicture& picture, uint8_t* out) {
  uint32_t table[256];
  colour_table(picture, table);
  convert_all(ZMBV_WIDTH * ZMBV_HEIGHT, picture.frame8, table, out);
}

int zmbv_encode_picture(ZmbvEncoder* z, uint64_t number, const ZmbvPicture& picture,
                        const ZmbvPicture* before, int key, ByteBuffer* out) {
  if (!key && before == nullptr) return 0;
  deflate_reset(&z->deflate, out);
  colour_table(picture, z->table);
  if (key) {
    convert_all(z->width * z->height, picture.frame8, z->table, z->current);
    encode_key(z);
    std::swap(z->current, z->previous);
    memcpy(z->previous_table, z->table, sizeof z->table);
    z->held = number + 1;
  } else {
    convert_and_encode_delta(z, number, picture, *before);
  }
  deflate_sync_flush(&z->deflate);
  return !out->failed;
}

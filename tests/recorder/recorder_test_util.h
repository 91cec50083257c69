// Helpers for the recorder tests: a written file's little-endian fields and its idx1 index;
// inflating ZMBV chunks with zlib; and a symbol-level reader of fixed-Huffman Deflate bits, so
// tests can see which literals and matches an encoder chose. Files are read back with
// read_bytes (support/temp_files.h).
#pragma once

#include <zlib.h>

#include <cstdint>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "support/temp_files.h"

namespace rectest {

inline uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
inline uint32_t u16(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8;
}
inline std::string fourcc(const std::vector<uint8_t>& b, size_t at) {
  return std::string(reinterpret_cast<const char*>(&b[at]), 4);
}

struct Chunk {
  std::string id;
  uint32_t flags;
  uint32_t offset;  // as in idx1: header position minus 322
  uint32_t size;
  std::vector<uint8_t> data;  // read from the file at the offset the index gives
};

// The idx1 entries of a finished file with each chunk's data, taken from where the entry points.
inline std::vector<Chunk> read_index(const std::vector<uint8_t>& file) {
  std::vector<Chunk> chunks;
  uint32_t movi_size = u32(file, 318);
  size_t idx1 = 322 + size_t(movi_size);
  if (idx1 + 8 > file.size() || fourcc(file, idx1) != "idx1") return chunks;
  uint32_t count = u32(file, idx1 + 4) / 16;
  for (uint32_t i = 0; i < count; i++) {
    size_t e = idx1 + 8 + size_t(i) * 16;
    Chunk c{fourcc(file, e), u32(file, e + 4), u32(file, e + 8), u32(file, e + 12), {}};
    size_t at = 322 + size_t(c.offset) + 8;
    if (at + c.size <= file.size()) c.data.assign(file.begin() + long(at), file.begin() + long(at + c.size));
    chunks.push_back(std::move(c));
  }
  return chunks;
}

// One zlib stream across the chunks of a ZMBV video: a key frame's data from offset 7 starts a
// new stream, each delta frame's data from offset 1 continues it; each chunk inflates with a
// sync flush. Returns false on any inflate error.
class ZmbvInflater {
 public:
  ZmbvInflater() { memset(&z_, 0, sizeof z_); }
  ~ZmbvInflater() { end(); }
  bool feed(const std::vector<uint8_t>& frame, std::vector<uint8_t>* out) {
    out->clear();
    if (frame.empty()) return false;
    size_t skip = 1;
    if (frame[0] & 1) {
      end();
      if (inflateInit(&z_) != Z_OK) return false;
      open_ = true;
      skip = 7;
    }
    if (!open_) return false;
    z_.next_in = const_cast<Bytef*>(frame.data() + skip);
    z_.avail_in = uInt(frame.size() - skip);
    uint8_t buffer[65536];
    for (;;) {
      z_.next_out = buffer;
      z_.avail_out = sizeof buffer;
      int r = inflate(&z_, Z_SYNC_FLUSH);
      out->insert(out->end(), buffer, buffer + (sizeof buffer - z_.avail_out));
      if (r != Z_OK && r != Z_BUF_ERROR) return false;
      if (z_.avail_in == 0 && z_.avail_out != 0) return true;
      if (r == Z_BUF_ERROR) return false;
    }
  }

 private:
  void end() {
    if (open_) inflateEnd(&z_);
    open_ = false;
  }
  z_stream z_;
  bool open_ = false;
};

// A symbol read from a fixed-Huffman block: a literal (length 0) or a match.
struct Symbol {
  int literal;  // 0..255, or -1 for a match, 256 for the end of the block
  uint32_t length;
  uint32_t distance;
  bool operator==(const Symbol& o) const {
    return literal == o.literal && length == o.length && distance == o.distance;
  }
};
inline Symbol lit(int v) { return {v, 0, 0}; }
inline Symbol match(uint32_t length, uint32_t distance) { return {-1, length, distance}; }

// Reads fixed-Huffman symbols from bit position 3 of data (just after the block header) up to
// and including the end-of-block symbol.
class FixedBlockReader {
 public:
  FixedBlockReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool header_ok() {
    pos_ = 0;
    return bits(1) == 0 && bits(2) == 1;
  }
  bool next(Symbol* s) {
    // Codes are read most significant bit first.
    uint32_t code = huff(7);
    uint32_t v;
    if (code <= 0x17)
      v = 256 + code;
    else {
      code = (code << 1) | bits(1);
      if (code >= 0x30 && code <= 0xBF)
        v = code - 0x30;
      else if (code >= 0xC0 && code <= 0xC7)
        v = 280 + code - 0xC0;
      else {
        code = (code << 1) | bits(1);
        if (code < 0x190 || code > 0x1FF) return false;
        v = 144 + code - 0x190;
      }
    }
    if (pos_ > size_ * 8) return false;
    if (v < 256) {
      *s = lit(int(v));
      return true;
    }
    if (v == 256) {
      *s = {256, 0, 0};
      return true;
    }
    static const uint16_t lbase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const uint8_t lextra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static const uint16_t dbase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                       33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                       1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    static const uint8_t dextra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                       6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    uint32_t li = v - 257;
    if (li > 28) return false;
    uint32_t length = lbase[li] + bits(lextra[li]);
    uint32_t di = huff(5);
    if (di > 29) return false;
    uint32_t distance = dbase[di] + bits(dextra[di]);
    *s = match(length, distance);
    return pos_ <= size_ * 8;
  }
  // Reads every symbol up to the end of the block; false when the bits are not a valid block.
  bool read_all(std::vector<Symbol>* out) {
    if (!header_ok()) return false;
    Symbol s;
    while (next(&s)) {
      if (s.literal == 256) return true;
      out->push_back(s);
    }
    return false;
  }
  size_t bit_position() const { return pos_; }

 private:
  uint32_t bits(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; i++, pos_++) {
      uint32_t bit = pos_ / 8 < size_ ? (data_[pos_ / 8] >> (pos_ % 8)) & 1u : 0u;
      v |= bit << i;
    }
    return v;
  }
  uint32_t huff(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; i++) v = (v << 1) | bits(1);
    return v;
  }
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Joins runs of equal literals/matches into a compact list for readable comparisons.
inline std::string describe(const std::vector<Symbol>& symbols) {
  std::string s;
  for (const Symbol& x : symbols) {
    char buffer[32];
    if (x.literal >= 0)
      snprintf(buffer, sizeof buffer, "L%d ", x.literal);
    else
      snprintf(buffer, sizeof buffer, "M%u/%u ", x.length, x.distance);
    s += buffer;
  }
  return s;
}

}  // namespace rectest

#include <condition_variable>
#include <functional>
#include <mutex>

#include "recorder/avi.h"
#include "recorder/zmbv.h"
#include "recorder/recorder.h"
#include "recorder/zmbv_compact.h"

namespace rectest {

// A destination of the file's bytes in memory (the writer's seam, AviSink), for the tests: it
// keeps the file as it stands, calls on_patch after every rewrite in place, and can hold its
// writes back (closed gate) until the test lets them through.
struct MemorySink {
  std::vector<uint8_t> bytes;
  std::function<void(uint32_t offset)> on_patch;
  bool closed = false;
  std::mutex lock;
  std::condition_variable opened;
  bool gate_open = true;
  uint32_t writes_held = 0;  // writes waiting at the closed gate

  void close_gate() {
    std::lock_guard<std::mutex> hold(lock);
    gate_open = false;
  }
  void open_gate() {
    {
      std::lock_guard<std::mutex> hold(lock);
      gate_open = true;
    }
    opened.notify_all();
  }
  uint32_t held() {
    std::lock_guard<std::mutex> hold(lock);
    return writes_held;
  }
  AviSink sink() {
    AviSink s{};
    s.context = this;
    s.write = [](void* c, const void* data, uint32_t count) {
      MemorySink* m = static_cast<MemorySink*>(c);
      std::unique_lock<std::mutex> hold(m->lock);
      m->writes_held++;
      m->opened.wait(hold, [m] { return m->gate_open; });
      m->writes_held--;
      const uint8_t* p = static_cast<const uint8_t*>(data);
      m->bytes.insert(m->bytes.end(), p, p + count);
      return 1;
    };
    s.patch = [](void* c, uint32_t offset, const void* data, uint32_t count) {
      MemorySink* m = static_cast<MemorySink*>(c);
      if (offset + count > m->bytes.size()) return 0;
      memcpy(m->bytes.data() + offset, data, count);
      if (m->on_patch) m->on_patch(offset);
      return 1;
    };
    s.measure = [](void* c) { return int64_t(static_cast<MemorySink*>(c)->bytes.size()); };
    s.cut = [](void* c, uint32_t size) {
      static_cast<MemorySink*>(c)->bytes.resize(size);
      return 1;
    };
    s.close = [](void* c) {
      static_cast<MemorySink*>(c)->closed = true;
      return 1;
    };
    return s;
  }
};

// Drives the file writer and an encoder directly, frame by frame, as a recording on one thread
// does: the default format, or with `compact` the compact one.
struct DirectRecording {
  bool compact = false;
  uint32_t frames = 0;
  uint32_t samples = 0;
  ZmbvEncoder encoder{};
  ZmbvCompactEncoder compact_encoder{};
  ByteBuffer chunk{};
  std::vector<uint8_t> before_picture, before_palette;  // the frame before, as encoded
  uint32_t before_level = 0;
  ~DirectRecording() {
    zmbv_free(&encoder);
    zmbv_compact_free(&compact_encoder);
    byte_buffer_free(&chunk);
  }
  bool open(const std::string& path) {
    frames = samples = 0;
    if (avi_open(path.c_str()) != 0) return false;
    if (compact ? !zmbv_compact_init(&compact_encoder) : !zmbv_alloc(&encoder)) return false;
    if (compact)
      avi_write_headers(8);
    else
      avi_write_headers();
    return avi_writer.error == 0;
  }
  void frame(const uint8_t* pixels, const uint8_t* palette, uint32_t level, const int16_t* audio) {
    const bool key = frames % ZMBV_KEY_INTERVAL == 0;
    if (compact) {
      uint32_t size = zmbv_compact_encode_frame(&compact_encoder, pixels, palette, level, key);
      avi_write_video_chunk(compact_encoder.chunk, size, key);
    } else {
      const ZmbvPicture picture{pixels, palette, level};
      const ZmbvPicture before{before_picture.data(), before_palette.data(), before_level};
      byte_buffer_clear(&chunk);
      zmbv_encode_picture(&encoder, frames, picture, key ? nullptr : &before, key, &chunk);
      avi_write_video_chunk(chunk.data, chunk.size, key);
      before_picture.assign(pixels, pixels + 64000);
      before_palette.assign(palette, palette + 768);
      before_level = level;
    }
    frames++;
    static const int16_t silence[AVI_AUDIO_SAMPLES_PER_FRAME] = {};
    avi_write_chunk("01wb", audio ? audio : silence, AVI_AUDIO_CHUNK_BYTES, AVI_FLAG_KEY_FRAME);
    samples += AVI_AUDIO_SAMPLES_PER_FRAME;
    checkpoint_if_due();
  }
  // Every checkpoint_every frames (0: never) the header is made true as a recording does.
  uint32_t checkpoint_every = 0;
  uint32_t held = 0;  // the frames the finished file holds, as the close says
  void checkpoint_if_due() {
    if (checkpoint_every && frames % checkpoint_every == 0) avi_checkpoint(frames, samples);
  }
  int32_t close() {
    held = avi_finish(frames, samples);
    zmbv_free(&encoder);
    zmbv_compact_free(&compact_encoder);
    return avi_writer.error;
  }
};

// The two formats a recording may take, for tables of cases: the recorder flag and a name.
struct Format {
  int flag;
  const char* name;
};
inline const Format FORMATS[] = {{0, "default"}, {RECORDER_FLAG_COMPACT, "compact"}};
inline void PrintTo(const Format& format, std::ostream* out) { *out << format.name; }

// The movi chunks of a file walked one after another from the first, while a whole chunk lies
// before `end`: what a reader finds without an index.
struct WalkedChunk {
  std::string id;
  uint32_t at;  // file position of the chunk header
  uint32_t size;
};
inline std::vector<WalkedChunk> walk_movi(const std::vector<uint8_t>& file, size_t end) {
  std::vector<WalkedChunk> chunks;
  size_t at = 326;
  if (end > file.size()) end = file.size();
  while (at + 8 <= end) {
    uint32_t size = u32(file, at + 4);
    size_t next = at + 8 + size + (size & 1);
    if (next > end) break;
    chunks.push_back({fourcc(file, at), uint32_t(at), size});
    at = next;
  }
  return chunks;
}
inline size_t walked_end(const std::vector<WalkedChunk>& chunks) {
  if (chunks.empty()) return 326;
  const WalkedChunk& c = chunks.back();
  return c.at + 8 + c.size + (c.size & 1);
}

}  // namespace rectest

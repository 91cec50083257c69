// The AVI writer and the ZMBV encoders on any sequence of frames. The input is a script of
// operations on a picture, its palette and the recording's fade level (fills, noise, scrolls,
// scattered pixels, palette entries), each frame recorded as a key or a delta frame as the
// input asks, with its sound from the input, and checkpoints of the header between frames.
// The script's first byte chooses the recording: with bit 7 set the compact one's, at the
// show's 320x200 (its encoder's only size) and at most nine frames; otherwise the default one
// at a size the byte sets: 0 the show's 320x200 (then at most two frames), else a smaller one
// of at most 4096 pixels, whole blocks wide (16 to 320 pixels: the show's rows too) and 1 to
// 200 rows high as the next byte says, which the encoder and the file take as they take the
// show's. Most inputs thus cost little, and the show's size stays one byte away.
// The finished file is then read back as a player would: the RIFF, movi and idx1 sizes and
// offsets, the header's counts and largest sizes, every chunk against its index entry, the key
// flags; every video frame is decoded with the tests' own decoder (tests/fuzz/zmbv_decoder.h)
// and compared pixel for pixel with the picture converted through its palette here, and every
// sound chunk byte for byte with the samples given. At the show's size the same frames then go
// through the recorder's pipeline (recorder/pipeline.h) on the show's line alone and on two to
// four encoder workers, in memory: both files must be the same, byte for byte, and read back as
// above.
#include "recorder/avi.h"
#include "recorder/pipeline.h"
#include "recorder/zmbv.h"
#include "recorder/zmbv_compact.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/zmbv_decoder.h"
#include "support/temp_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t MOST_FRAMES = 6;          // keeps an input to about half a millisecond
constexpr uint32_t MOST_SHOW_FRAMES = 9;     // at the show's size: runs of frames for three workers
constexpr uint32_t MOST_COMPACT_FRAMES = 9;  // compact runs of frames for three workers too
constexpr int PIXELS = ZMBV_WIDTH * ZMBV_HEIGHT;
constexpr int SMALL_PIXELS = 4096;  // at most, in a smaller picture

// Takes the input's bytes in order; zeros once it is used up.
struct Script {
  const uint8_t* data;
  size_t size, at = 0;
  bool more() const { return at < size; }
  uint8_t byte() { return at < size ? data[at++] : 0; }
  uint32_t word() { return uint32_t(byte()) | uint32_t(byte()) << 8; }
};

// The picture's size.
struct Area {
  int w, h;
};

Area picture_area(Script& s) {
  uint8_t size = s.byte();
  if (size == 0 || (size & 0x80)) return {ZMBV_WIDTH, ZMBV_HEIGHT};
  int w = ZMBV_BLOCK * (1 + (size - 1) % (ZMBV_WIDTH / ZMBV_BLOCK));
  int most_rows = std::min(ZMBV_HEIGHT, SMALL_PIXELS / w);
  return {w, 1 + s.byte() % most_rows};
}

// A recorded frame as the script made it: its indices, palette and level, the colours a player
// must show for them, whether it was asked to be a key frame, its sound.
struct Expected {
  uint8_t frame8[PIXELS];
  uint8_t palette[768];
  uint32_t level;
  bool same_picture;      // no operation changed the picture since the frame before
  uint32_t colours[256];  // pixels as stored: blue, green, red, 0
  bool key;
  uint8_t sound[AVI_AUDIO_CHUNK_BYTES];
};

// What a player must show for an indexed picture: each 6-bit component widened to 8 bits
// ((v << 2) | (v >> 4), so 63 gives 255) and scaled by the level out of 256.
void shown_colours(const uint8_t* palette, uint32_t level, uint32_t colours[256]) {
  for (int i = 0; i < 256; i++) {
    uint8_t c[4] = {0, 0, 0, 0};
    for (int k = 0; k < 3; k++) {
      uint32_t v = palette[i * 3 + k] & 63u;
      c[2 - k] = uint8_t(level * ((v << 2) | (v >> 4)) >> 8);
    }
    std::memcpy(&colours[i], c, 4);
  }
}

// The decoded picture against the expected one, pixel for pixel.
bool shows(const std::vector<uint8_t>& picture, const Expected& e, const Area& a) {
  if (picture.size() != size_t(a.w) * a.h * 4) return false;
  for (int p = 0; p < a.w * a.h; p++) {
    uint32_t shown;
    std::memcpy(&shown, &picture[size_t(p) * 4], 4);
    if (shown != e.colours[e.frame8[p]]) return false;
  }
  return true;
}

// A rectangle of the script, clipped to the picture: r0 <= r < r1, c0 <= c < c1. The script's
// numbers reach a little beyond the show's picture on every side; a smaller picture takes them
// scaled to its size.
struct Rect {
  int r0, r1, c0, c1;
};
Rect rect(Script& s, const Area& a) {
  int x = int(s.word() % 400) - 40, y = int(s.byte() % 240) - 20;
  int w = int(s.word() % 341), h = int(s.byte() % 221);
  x = x * a.w / ZMBV_WIDTH;
  y = y * a.h / ZMBV_HEIGHT;
  w = w * a.w / ZMBV_WIDTH;
  h = h * a.h / ZMBV_HEIGHT;
  return {std::max(y, 0), std::min(y + h, a.h), std::max(x, 0), std::min(x + w, a.w)};
}

// One operation of the script on the picture (a.w x a.h indices), the palette or the level.
void operate(Script& s, uint8_t op, const Area& a, uint8_t* frame8, uint8_t* palette, uint32_t* level) {
  switch (op % 6) {
    case 0: {  // a fill
      Rect q = rect(s, a);
      uint8_t colour = s.byte();
      for (int r = q.r0; r < q.r1 && q.c0 < q.c1; r++)
        std::memset(frame8 + r * a.w + q.c0, colour, size_t(q.c1 - q.c0));
      break;
    }
    case 1: {  // noise of a density (out of 255) from a generator the input seeds
      Rect q = rect(s, a);
      uint32_t seed = s.word();
      uint32_t density = s.byte();
      for (int r = q.r0; r < q.r1; r++)
        for (int c = q.c0; c < q.c1; c++) {
          seed = seed * 1103515245u + 12345u;
          if (((seed >> 16) & 255) <= density) frame8[r * a.w + c] = uint8_t(seed >> 24);
        }
      break;
    }
    case 2: {  // the picture moved by a few pixels (rows and runs that repeat)
      int dx = int(s.byte() % 33) - 16, dy = int(s.byte() % 33) - 16;
      static uint8_t before[PIXELS];
      std::memcpy(before, frame8, size_t(a.w) * a.h);
      // Each row takes the run it moved from; what comes in from outside stays as it was.
      const int c0 = std::max(dx, 0), c1 = std::min(a.w + dx, a.w);
      for (int r = std::max(dy, 0); r < std::min(a.h + dy, a.h) && c0 < c1; r++)
        std::memcpy(frame8 + r * a.w + c0, before + (r - dy) * a.w + c0 - dx, size_t(c1 - c0));
      break;
    }
    case 3: {  // scattered pixels
      int count = s.byte();
      for (int i = 0; i < count; i++) {
        uint32_t at = (s.word() | uint32_t(s.byte()) << 16) % uint32_t(a.w * a.h);
        frame8[at] = s.byte();
      }
      break;
    }
    case 4: {  // palette entries, 6 bits per component as the DAC holds them
      int count = 1 + s.byte() % 64;
      for (int i = 0; i < count; i++) {
        int entry = s.byte();
        for (int c = 0; c < 3; c++) palette[entry * 3 + c] = s.byte() & 63;
      }
      break;
    }
    case 5:  // the recording's fade level, 0..256
      *level = s.word() % 257;
      break;
  }
}

uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
bool is(const std::vector<uint8_t>& b, size_t at, const char* id) { return std::memcmp(&b[at], id, 4) == 0; }

// The finished file, read back and checked against what was recorded.
void check_file(const std::vector<uint8_t>& file, const Expected* frames, uint32_t n, const Area& area,
                bool compact) {
  FUZZ_CHECK(file.size() >= 334);
  FUZZ_CHECK(is(file, 0, "RIFF") && u32(file, 4) == file.size() - 8 && is(file, 8, "AVI "));
  FUZZ_CHECK(is(file, 12, "LIST") && u32(file, 16) == 294 && is(file, 20, "hdrl") && is(file, 24, "avih"));
  FUZZ_CHECK(u32(file, 44) == 0x110 && u32(file, 48) == n && u32(file, 56) == 2);
  FUZZ_CHECK(u32(file, 64) == uint32_t(area.w) && u32(file, 68) == uint32_t(area.h));
  FUZZ_CHECK(u32(file, 176) == uint32_t(area.w) && u32(file, 180) == uint32_t(area.h));
  FUZZ_CHECK(u32(file, 192) == uint32_t(area.w * area.h * (compact ? 1 : 4)));
  FUZZ_CHECK(is(file, 108, "vids") && is(file, 112, "ZMBV") && u32(file, 140) == n);
  FUZZ_CHECK((file[186] | file[187] << 8) == (compact ? 8 : 32));
  FUZZ_CHECK(is(file, 232, "auds") && u32(file, 264) == n * AVI_AUDIO_SAMPLES_PER_FRAME);
  FUZZ_CHECK(is(file, 314, "LIST") && is(file, 322, "movi"));
  const size_t idx1 = 322 + size_t(u32(file, 318));
  FUZZ_CHECK(idx1 + 8 <= file.size() && is(file, idx1, "idx1"));
  FUZZ_CHECK(u32(file, idx1 + 4) == 32 * n && idx1 + 8 + 32 * size_t(n) == file.size());

  // One decoder kept while the size stays the same: making one costs more than a small input.
  static std::unique_ptr<ZmbvDecoder> kept;
  if (!kept || kept->width() != area.w || kept->height() != area.h)
    kept = std::make_unique<ZmbvDecoder>(area.w, area.h);
  ZmbvDecoder& decoder = *kept;
  decoder.reset();  // each file is a recording of its own
  size_t at = 326;  // the chunks one after another, as the index must give them
  uint32_t largest = 0, largest_video = 0;
  for (uint32_t i = 0; i < 2 * n; i++) {
    const Expected& expected = frames[i / 2];
    const bool video = i % 2 == 0;
    FUZZ_CHECK(at + 8 <= idx1);
    const uint32_t size = u32(file, at + 4);
    const size_t end = at + 8 + size + (size & 1);
    FUZZ_CHECK(end <= idx1);
    FUZZ_CHECK(is(file, at, video ? "00dc" : "01wb"));
    if (size & 1) FUZZ_CHECK(file[end - 1] == 0);
    const size_t entry = idx1 + 8 + size_t(i) * 16;
    FUZZ_CHECK(std::memcmp(&file[entry], &file[at], 4) == 0);
    FUZZ_CHECK(u32(file, entry + 8) == at - 322 && u32(file, entry + 12) == size);
    const uint8_t* data = &file[at + 8];
    if (video) {
      FUZZ_CHECK(u32(file, entry + 4) == (expected.key ? 0x10u : 0u));
      std::string why;
      if (!decoder.decode(data, size, &why)) {
        std::fprintf(stderr, "frame %u: %s\n", i / 2, why.c_str());
        FUZZ_CHECK(!"every frame decodes");
      }
      FUZZ_CHECK(decoder.last_was_key() == expected.key && decoder.pixel_format() == (compact ? 4 : 8));
      FUZZ_CHECK(shows(decoder.picture(), expected, area));
      largest_video = std::max(largest_video, size);
    } else {
      FUZZ_CHECK(u32(file, entry + 4) == 0x10u);
      FUZZ_CHECK(size == AVI_AUDIO_CHUNK_BYTES && std::memcmp(data, expected.sound, size) == 0);
    }
    largest = std::max(largest, size);
    at = end;
  }
  FUZZ_CHECK(at == idx1);
  FUZZ_CHECK(u32(file, 36) == (largest_video + AVI_AUDIO_CHUNK_BYTES) * 70);
  FUZZ_CHECK(u32(file, 60) == largest + 8 && u32(file, 144) == largest_video + 8 && u32(file, 268) == 638);
}

// The recorded frames of the show's size through the pipeline with `workers`, into a file in
// memory.
const std::vector<uint8_t>& record_through_pipeline(const Expected* frames, uint32_t n, uint32_t workers,
                                                    bool compact, std::vector<uint8_t>* file) {
  file->clear();
  AviSink sink{};
  sink.context = file;
  sink.write = [](void* c, const void* data, uint32_t count) {
    auto* f = static_cast<std::vector<uint8_t>*>(c);
    f->insert(f->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + count);
    return 1;
  };
  sink.patch = [](void* c, uint32_t offset, const void* data, uint32_t count) {
    auto* f = static_cast<std::vector<uint8_t>*>(c);
    if (size_t(offset) + count > f->size()) return 0;
    std::memcpy(f->data() + offset, data, count);
    return 1;
  };
  sink.measure = [](void* c) { return int64_t(static_cast<std::vector<uint8_t>*>(c)->size()); };
  sink.cut = [](void*, uint32_t) { return 0; };
  sink.close = [](void*) { return 1; };
  FUZZ_CHECK(avi_open_sink(sink) == 0);
  avi_write_headers(compact ? 8 : 32);
  FUZZ_CHECK(pipeline_alloc(workers, compact) == 0);
  pipeline_start(0xFFFFFFFFu);
  for (uint32_t i = 0; i < n; i++) {
    const Expected& e = frames[i];
    RecorderFrame* f = pipeline_next_frame(e.same_picture);
    if (!f->repeats) pipeline_put_picture(f, e.frame8);
    std::memcpy(f->palette, e.palette, sizeof f->palette);
    f->level = e.level;
    std::memcpy(f->audio, e.sound, AVI_AUDIO_CHUNK_BYTES);
    pipeline_hand_over();
  }
  uint32_t written = 0;
  FUZZ_CHECK(pipeline_close(0, &written) == 1);
  FUZZ_CHECK(written == n && pipeline_error() == 0);
  FUZZ_CHECK(avi_finish(n, n * AVI_AUDIO_SAMPLES_PER_FRAME) == n);
  FUZZ_CHECK(avi_writer.error == 0);
  return *file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  Script s{input, size};
  const bool compact = size > 0 && (input[0] & 0x80);
  const Area area = picture_area(s);
  const std::string path = test_temp_path("recorder.avi");
  ZmbvCompactEncoder compact_encoder{};
  static ZmbvEncoder encoder{};
  static ByteBuffer chunk{};  // kept from input to input: its memory grows once
  FUZZ_CHECK(avi_open(path.c_str()) == 0);
  FUZZ_CHECK(compact ? zmbv_compact_init(&compact_encoder) : zmbv_alloc_size(&encoder, area.w, area.h));
  avi_write_headers(compact ? 8 : 32, uint32_t(area.w), uint32_t(area.h));
  FUZZ_CHECK(avi_writer.error == 0);

  static uint8_t frame8[PIXELS], palette[768];
  std::memset(frame8, 0, size_t(area.w) * area.h);
  std::memset(palette, 0, sizeof palette);
  uint32_t level = 256;
  static Expected frames[std::max(MOST_FRAMES, MOST_SHOW_FRAMES)];
  uint32_t n = 0;
  bool picture_changed = true;
  const uint32_t most = compact                     ? MOST_COMPACT_FRAMES
                        : area.w * area.h == PIXELS ? MOST_SHOW_FRAMES
                                                    : MOST_FRAMES;
  while (s.more() && n < most) {
    uint8_t op = s.byte();
    if (op < 0xC0) {
      if (op % 6 < 4) picture_changed = true;  // the operations on the picture itself
      operate(s, op, area, frame8, palette, &level);
      continue;
    }
    // 0xC0 and up: record a frame; bit 0 asks for a key frame (the first always is one), bit 1
    // for a checkpoint after it, bit 2 for sound from the input (else a tone).
    Expected& e = frames[n];
    e.key = n == 0 || (op & 1);
    std::memcpy(e.frame8, frame8, size_t(area.w) * area.h);
    std::memcpy(e.palette, palette, sizeof palette);
    e.level = level;
    e.same_picture = !picture_changed;
    picture_changed = false;
    shown_colours(palette, level, e.colours);
    for (uint32_t i = 0; i < AVI_AUDIO_CHUNK_BYTES; i++) e.sound[i] = op & 4 ? s.byte() : uint8_t(i * 37 + n);
    if (compact) {
      uint32_t bytes = zmbv_compact_encode_frame(&compact_encoder, frame8, palette, level, e.key);
      FUZZ_CHECK(bytes > 0);
      avi_write_video_chunk(compact_encoder.chunk, bytes, e.key);
    } else {
      const Expected* before = n > 0 ? &frames[n - 1] : nullptr;
      const ZmbvPicture before_picture{before ? before->frame8 : nullptr, before ? before->palette : nullptr,
                                       before ? before->level : 0};
      byte_buffer_clear(&chunk);
      zmbv_encode_picture(&encoder, n, ZmbvPicture{frame8, palette, level}, e.key ? nullptr : &before_picture,
                          e.key, &chunk);
      FUZZ_CHECK(!chunk.failed && chunk.size <= ZMBV_CHUNK_MOST);
      avi_write_video_chunk(chunk.data, chunk.size, e.key);
    }
    avi_write_chunk("01wb", e.sound, AVI_AUDIO_CHUNK_BYTES, AVI_FLAG_KEY_FRAME);
    n++;
    FUZZ_CHECK(avi_writer.error == 0);
    if (op & 2) avi_checkpoint(n, n * AVI_AUDIO_SAMPLES_PER_FRAME);
  }
  FUZZ_CHECK(avi_finish(n, n * AVI_AUDIO_SAMPLES_PER_FRAME) == n);
  FUZZ_CHECK(avi_writer.error == 0);
  zmbv_free(&encoder);
  zmbv_compact_free(&compact_encoder);

  static std::vector<uint8_t> file;
  file.clear();
  file.reserve(1 << 20);  // more than any input's file: no growth within a run
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    static uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) file.insert(file.end(), buffer, buffer + got);
    std::fclose(f);
  }
  check_file(file, frames, n, area, compact);
  std::remove(path.c_str());

  if (area.w * area.h != PIXELS) return 0;  // the pipeline records the show's pictures alone
  // Through the pipeline a key frame comes every 300 frames (here: the first alone).
  for (uint32_t i = 0; i < n; i++) frames[i].key = i == 0;
  const uint32_t workers = 2 + uint32_t(size > 1 ? input[1] % 3 : 0);
  static std::vector<uint8_t> serial, parallel;
  record_through_pipeline(frames, n, 1, compact, &serial);
  FUZZ_CHECK(record_through_pipeline(frames, n, workers, compact, &parallel) == serial);
  check_file(serial, frames, n, area, compact);
  return 0;
}

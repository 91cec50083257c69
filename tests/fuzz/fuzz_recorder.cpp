// The AVI writer and the ZMBV encoders on any sequence of frames: the default recording's, or
// the compact one's when bit 3 of the input's first byte (its first operation too) is set. The
// input is a script of
// operations on a picture, its palette and the recording's fade level (fills, noise, scrolls,
// scattered pixels, palette entries), each frame recorded as a key or a delta frame as the
// input asks, with its sound from the input, and checkpoints of the header between frames.
// The finished file is then read back as a player would: the RIFF, movi and idx1 sizes and
// offsets, the header's counts and largest sizes, every chunk against its index entry, the key
// flags; every video frame is decoded with the tests' own decoder (tests/fuzz/zmbv_decoder.h)
// and compared pixel for pixel with the picture converted through its palette here, and every
// sound chunk byte for byte with the samples given.
#include "recorder/avi.h"
#include "recorder/zmbv.h"
#include "recorder/zmbv_compact.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/zmbv_decoder.h"
#include "support/temp_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t MOST_FRAMES = 16;         // keeps an input to a few milliseconds
constexpr uint32_t MOST_COMPACT_FRAMES = 8;  // the compact encoder searches every motion vector

// Takes the input's bytes in order; zeros once it is used up.
struct Script {
  const uint8_t* data;
  size_t size, at = 0;
  bool more() const { return at < size; }
  uint8_t byte() { return at < size ? data[at++] : 0; }
  uint32_t word() { return uint32_t(byte()) | uint32_t(byte()) << 8; }
};

struct Expected {
  std::vector<uint8_t> pixels;  // 256000 bytes: blue, green, red, 0 per pixel
  bool key;
  std::vector<uint8_t> sound;  // 630 bytes
};

// What a player must show for an indexed picture: each 6-bit component widened to 8 bits
// ((v << 2) | (v >> 4), so 63 gives 255) and scaled by the level out of 256.
std::vector<uint8_t> shown_pixels(const uint8_t* frame8, const uint8_t* palette, uint32_t level) {
  uint8_t colours[256][4];
  for (int i = 0; i < 256; i++) {
    for (int c = 0; c < 3; c++) {
      uint32_t v = palette[i * 3 + c] & 63u;
      colours[i][2 - c] = uint8_t(level * ((v << 2) | (v >> 4)) >> 8);
    }
    colours[i][3] = 0;
  }
  std::vector<uint8_t> out(ZMBV_FRAME_BYTES);
  for (int p = 0; p < ZMBV_WIDTH * ZMBV_HEIGHT; p++) std::memcpy(&out[size_t(p) * 4], colours[frame8[p]], 4);
  return out;
}

void rect(Script& s, int* x, int* y, int* w, int* h) {
  *x = int(s.word() % 400) - 40;
  *y = int(s.byte() % 240) - 20;
  *w = int(s.word() % 341);
  *h = int(s.byte() % 221);
}

// One operation of the script on the picture, the palette or the level.
void operate(Script& s, uint8_t op, uint8_t* frame8, uint8_t* palette, uint32_t* level) {
  int x, y, w, h;
  switch (op % 6) {
    case 0: {  // a fill
      rect(s, &x, &y, &w, &h);
      uint8_t colour = s.byte();
      for (int r = std::max(y, 0); r < std::min(y + h, ZMBV_HEIGHT); r++)
        for (int c = std::max(x, 0); c < std::min(x + w, ZMBV_WIDTH); c++)
          frame8[r * ZMBV_WIDTH + c] = colour;
      break;
    }
    case 1: {  // noise of a density (out of 255) from a generator the input seeds
      rect(s, &x, &y, &w, &h);
      uint32_t seed = s.word();
      uint32_t density = s.byte();
      for (int r = std::max(y, 0); r < std::min(y + h, ZMBV_HEIGHT); r++)
        for (int c = std::max(x, 0); c < std::min(x + w, ZMBV_WIDTH); c++) {
          seed = seed * 1103515245u + 12345u;
          if (((seed >> 16) & 255) <= density) frame8[r * ZMBV_WIDTH + c] = uint8_t(seed >> 24);
        }
      break;
    }
    case 2: {  // the picture moved by a few pixels (rows and runs that repeat)
      int dx = int(s.byte() % 33) - 16, dy = int(s.byte() % 33) - 16;
      std::vector<uint8_t> before(frame8, frame8 + ZMBV_WIDTH * ZMBV_HEIGHT);
      for (int r = 0; r < ZMBV_HEIGHT; r++)
        for (int c = 0; c < ZMBV_WIDTH; c++) {
          int sr = r - dy, sc = c - dx;
          if (sr >= 0 && sr < ZMBV_HEIGHT && sc >= 0 && sc < ZMBV_WIDTH)
            frame8[r * ZMBV_WIDTH + c] = before[size_t(sr * ZMBV_WIDTH + sc)];
        }
      break;
    }
    case 3: {  // scattered pixels
      int count = s.byte();
      for (int i = 0; i < count; i++) {
        uint32_t at = (s.word() | uint32_t(s.byte()) << 16) % uint32_t(ZMBV_WIDTH * ZMBV_HEIGHT);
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
void check_file(const std::vector<uint8_t>& file, const std::vector<Expected>& frames, bool compact) {
  const uint32_t n = uint32_t(frames.size());
  FUZZ_CHECK(file.size() >= 334);
  FUZZ_CHECK(is(file, 0, "RIFF") && u32(file, 4) == file.size() - 8 && is(file, 8, "AVI "));
  FUZZ_CHECK(is(file, 12, "LIST") && u32(file, 16) == 294 && is(file, 20, "hdrl") && is(file, 24, "avih"));
  FUZZ_CHECK(u32(file, 44) == 0x110 && u32(file, 48) == n && u32(file, 56) == 2);
  FUZZ_CHECK(is(file, 108, "vids") && is(file, 112, "ZMBV") && u32(file, 140) == n);
  FUZZ_CHECK((file[186] | file[187] << 8) == (compact ? 8 : 32));
  FUZZ_CHECK(is(file, 232, "auds") && u32(file, 264) == n * AVI_AUDIO_SAMPLES_PER_FRAME);
  FUZZ_CHECK(is(file, 314, "LIST") && is(file, 322, "movi"));
  const size_t idx1 = 322 + size_t(u32(file, 318));
  FUZZ_CHECK(idx1 + 8 <= file.size() && is(file, idx1, "idx1"));
  FUZZ_CHECK(u32(file, idx1 + 4) == 32 * n && idx1 + 8 + 32 * size_t(n) == file.size());

  ZmbvDecoder decoder(ZMBV_WIDTH, ZMBV_HEIGHT);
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
      FUZZ_CHECK(decoder.picture() == expected.pixels);
      largest_video = std::max(largest_video, size);
    } else {
      FUZZ_CHECK(u32(file, entry + 4) == 0x10u);
      FUZZ_CHECK(size == AVI_AUDIO_CHUNK_BYTES && std::memcmp(data, expected.sound.data(), size) == 0);
    }
    largest = std::max(largest, size);
    at = end;
  }
  FUZZ_CHECK(at == idx1);
  FUZZ_CHECK(u32(file, 36) == (largest_video + AVI_AUDIO_CHUNK_BYTES) * 70);
  FUZZ_CHECK(u32(file, 60) == largest + 8 && u32(file, 144) == largest_video + 8 && u32(file, 268) == 638);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  Script s{input, size};
  const std::string path = test_temp_path("recorder.avi");
  const bool compact = size > 0 && (input[0] & 8);
  ZmbvCompactEncoder encoder{};
  FUZZ_CHECK(avi_open(path.c_str()) == 0);
  FUZZ_CHECK(compact ? zmbv_compact_init(&encoder) : zmbv_alloc());
  if (compact)
    avi_write_headers_for(8);
  else
    avi_write_headers();
  FUZZ_CHECK(avi_writer.error == 0);

  std::vector<uint8_t> frame8(ZMBV_WIDTH * ZMBV_HEIGHT, 0), palette(768, 0);
  uint32_t level = 256;
  std::vector<Expected> frames;
  while (s.more() && frames.size() < (compact ? MOST_COMPACT_FRAMES : MOST_FRAMES)) {
    uint8_t op = s.byte();
    if (op < 0xC0) {
      operate(s, op, frame8.data(), palette.data(), &level);
      continue;
    }
    // 0xC0 and up: record a frame; bit 0 asks for a key frame (the first always is one), bit 1
    // for a checkpoint after it, bit 2 for sound from the input (else a tone).
    Expected e;
    e.key = frames.empty() || (op & 1);
    e.pixels = shown_pixels(frame8.data(), palette.data(), level);
    e.sound.resize(AVI_AUDIO_CHUNK_BYTES);
    for (uint32_t i = 0; i < AVI_AUDIO_CHUNK_BYTES; i++)
      e.sound[i] = op & 4 ? s.byte() : uint8_t(i * 37 + frames.size());
    if (compact) {
      uint32_t bytes = zmbv_compact_encode_frame(&encoder, frame8.data(), palette.data(), level, e.key);
      FUZZ_CHECK(bytes > 0);
      avi_write_video_chunk(encoder.chunk, bytes, e.key);
    } else {
      zmbv_convert_frame(frame8.data(), palette.data(), level);
      zmbv_encode_frame(e.key);
      zmbv_swap_frames();
    }
    avi_write_chunk("01wb", e.sound.data(), AVI_AUDIO_CHUNK_BYTES, AVI_FLAG_KEY_FRAME);
    frames.push_back(std::move(e));
    FUZZ_CHECK(avi_writer.error == 0);
    if (op & 2)
      avi_checkpoint(uint32_t(frames.size()), uint32_t(frames.size()) * AVI_AUDIO_SAMPLES_PER_FRAME);
  }
  const uint32_t n = uint32_t(frames.size());
  FUZZ_CHECK(avi_finish(n, n * AVI_AUDIO_SAMPLES_PER_FRAME) == n);
  FUZZ_CHECK(avi_writer.error == 0);
  zmbv_free();
  zmbv_compact_free(&encoder);

  std::vector<uint8_t> file;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) file.insert(file.end(), buffer, buffer + got);
    std::fclose(f);
  }
  check_file(file, frames, compact);
  std::remove(path.c_str());
  return 0;
}

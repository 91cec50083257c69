// The ZMBV encoder's exact output: the all-black key frame and the delta that repeats it, the
// matcher's choices on a uniform picture, literal runs, and the block table and XOR rows of a
// delta frame (inflated with zlib).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "recorder/deflate.h"
#include "recorder/zmbv.h"
#include "tests/recorder/recorder_test_util.h"
#include "support/temp_files.h"

using namespace rectest;

namespace {

std::vector<uint8_t> grey_palette() {
  std::vector<uint8_t> p(768);
  for (int i = 0; i < 256; i++) p[i * 3] = p[i * 3 + 1] = p[i * 3 + 2] = uint8_t(i & 63);
  return p;
}

// Records the given frames (indices into one palette) and returns the file's index.
std::vector<Chunk> record(const std::vector<std::vector<uint8_t>>& frames,
                          const std::vector<uint8_t>& palette, std::vector<uint8_t>* file_out = nullptr) {
  std::string path = test_temp_path("zmbv.avi");
  DirectRecording rec;
  EXPECT_TRUE(rec.open(path));
  for (const auto& f : frames) rec.frame(f.data(), palette.data(), 256, nullptr);
  EXPECT_EQ(rec.close(), 0);
  std::vector<uint8_t> file = read_bytes(path);
  remove(path.c_str());
  if (file_out) *file_out = file;
  return read_index(file);
}

}  // namespace

TEST(Zmbv, BlackKeyFrameThenIdenticalDelta) {
  std::vector<uint8_t> black(64000, 0);
  std::vector<uint8_t> file;
  std::vector<Chunk> chunks = record({black, black}, grey_palette(), &file);
  ASSERT_EQ(chunks.size(), 4u);

  const Chunk& key = chunks[0];
  ASSERT_EQ(key.id, "00dc");
  EXPECT_EQ(key.flags, 0x10u);
  ASSERT_EQ(key.size, 1993u);
  const uint8_t head[16] = {0x01, 0x00, 0x01, 0x01, 0x08, 0x10, 0x10, 0x78,
                            0x01, 0x62, 0x60, 0x60, 0x60, 0x18, 0xC5, 0xA3};
  EXPECT_EQ(0, memcmp(key.data.data(), head, 16));
  const uint8_t tail[4] = {0x00, 0x00, 0xFF, 0xFF};
  EXPECT_EQ(0, memcmp(key.data.data() + 1989, tail, 4));
  // 1993 is odd: one zero pad byte, then the audio chunk's header.
  size_t after = 322 + key.offset + 8 + 1993;
  EXPECT_EQ(file[after], 0);
  EXPECT_EQ(fourcc(file, after + 1), "01wb");
  EXPECT_EQ(chunks[1].offset, key.offset + 8 + 1994);

  const Chunk& delta = chunks[2];
  EXPECT_EQ(delta.flags, 0u);
  const std::vector<uint8_t> expected = {0x00, 0x62, 0x60, 0x60, 0x60, 0x18, 0xC5,
                                         0xA3, 0x18, 0x00, 0x00, 0x00, 0xFF, 0xFF};
  EXPECT_EQ(delta.data, expected);

  ZmbvInflater z;
  std::vector<uint8_t> out;
  ASSERT_TRUE(z.feed(key.data, &out));
  EXPECT_EQ(out, std::vector<uint8_t>(256000, 0));
  ASSERT_TRUE(z.feed(delta.data, &out));
  EXPECT_EQ(out, std::vector<uint8_t>(520, 0));  // nothing changed: empty table, no XOR data
}

TEST(Zmbv, UniformKeyFrameUsesPixelAndRowMatches) {
  std::vector<uint8_t> frame(64000, 40);  // grey 40: bytes 0xA2 0xA2 0xA2 0x00
  std::vector<Chunk> chunks = record({frame}, grey_palette());
  ASSERT_FALSE(chunks.empty());
  const std::vector<uint8_t>& data = chunks[0].data;
  FixedBlockReader reader(data.data() + 9, data.size() - 9);
  std::vector<Symbol> symbols;
  ASSERT_TRUE(reader.read_all(&symbols));

  std::vector<Symbol> expected = {lit(0xA2),     lit(0xA2),     lit(0xA2),     lit(0),       match(258, 4),
                                  match(258, 4), match(258, 4), match(258, 4), match(244, 4)};
  for (int row = 1; row < 200; row++) {
    // Bytes 0..3 can only match the row above; from byte 4 on both candidates tie and 4 wins.
    for (Symbol s : {match(258, 1280), match(258, 4), match(258, 4), match(258, 4), match(248, 4)})
      expected.push_back(s);
  }
  EXPECT_EQ(describe(symbols), describe(expected));

  ZmbvInflater z;
  std::vector<uint8_t> out;
  ASSERT_TRUE(z.feed(data, &out));
  ASSERT_EQ(out.size(), 256000u);
  for (size_t i = 0; i < out.size(); i += 4) {
    ASSERT_EQ(out[i], 0xA2);
    ASSERT_EQ(out[i + 3], 0);
  }
}

// Short runs: two equal bytes never make a match, three always do, from either candidate.
TEST(Zmbv, FewerThanThreeEqualBytesAreLiterals) {
  struct Case {
    std::vector<uint8_t> data;
    std::vector<uint8_t> reference;  // empty: none
    std::vector<Symbol> expected;
  };
  const Case cases[] = {
      {{1, 2, 3, 4, 1, 2, 9, 9}, {}, {lit(1), lit(2), lit(3), lit(4), lit(1), lit(2), lit(9), lit(9)}},
      {{1, 2, 3, 4, 1, 2, 3, 9}, {}, {lit(1), lit(2), lit(3), lit(4), match(3, 4), lit(9)}},
      {{5, 6, 7, 8}, {5, 6, 0, 0}, {lit(5), lit(6), lit(7), lit(8)}},
      {{5, 6, 7, 8}, {5, 6, 7, 0}, {match(3, 4), lit(8)}},
      {{7, 7, 7, 7, 7, 7}, {}, {lit(7), lit(7), lit(7), lit(7), lit(7), lit(7)}},  // no distance 1
  };
  DeflateWriter d{};
  ByteBuffer out{};
  for (const Case& c : cases) {
    byte_buffer_clear(&out);
    deflate_reset(&d, &out);
    deflate_begin_fixed_block(&d);
    deflate_compress_buffer(&d, c.data.data(), c.reference.empty() ? nullptr : c.reference.data(),
                            uint32_t(c.data.size()));
    deflate_put_literal(&d, 256);
    deflate_align(&d);
    FixedBlockReader reader(d.staging, size_t(d.fill));
    std::vector<Symbol> symbols;
    ASSERT_TRUE(reader.read_all(&symbols));
    EXPECT_EQ(describe(symbols), describe(c.expected));
  }
  byte_buffer_free(&out);
}

TEST(Zmbv, DeltaFrameHoldsChangedBlocksWithEightRowBottomBlocks) {
  std::vector<uint8_t> first(64000, 0);
  std::vector<uint8_t> second = first;
  second[5 * 320 + 17] = 63;     // block (1, 0): 16 rows
  second[199 * 320 + 319] = 20;  // block (19, 12): bottom row of blocks, 8 rows
  second[192 * 320 + 0] = 1;     // block (0, 12)
  std::vector<Chunk> chunks = record({first, second}, grey_palette());
  ASSERT_EQ(chunks.size(), 4u);
  ZmbvInflater z;
  std::vector<uint8_t> out;
  ASSERT_TRUE(z.feed(chunks[0].data, &out));
  ASSERT_TRUE(z.feed(chunks[2].data, &out));
  ASSERT_EQ(out.size(), 520u + 16 * 64 + 8 * 64 + 8 * 64);

  std::vector<uint8_t> table(520, 0);
  table[1 * 2] = 1;
  table[(12 * 20 + 0) * 2] = 1;
  table[(12 * 20 + 19) * 2] = 1;
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 520), table);

  // XOR rows in table order; grey v converts to (v << 2) | (v >> 4) in B, G and R.
  std::vector<uint8_t> xors(out.begin() + 520, out.end());
  std::vector<uint8_t> expected(16 * 64 + 8 * 64 + 8 * 64, 0);
  auto set_pixel = [&](size_t at, uint8_t v) { expected[at] = expected[at + 1] = expected[at + 2] = v; };
  set_pixel(5 * 64 + 1 * 4, 255);                     // block (1, 0), row 5, pixel 1
  set_pixel(16 * 64 + 0, 4);                          // block (0, 12), row 0, pixel 0
  set_pixel(16 * 64 + 8 * 64 + 7 * 64 + 15 * 4, 81);  // block (19, 12), row 7, pixel 15
  EXPECT_EQ(xors, expected);
}

TEST(Zmbv, PaletteConversionLevels) {
  struct Case {
    uint8_t value;
    uint32_t level;
    uint8_t expected;
  };
  const Case cases[] = {{63, 256, 255}, {0, 256, 0},   {63, 0, 0},
                        {32, 256, 130}, {32, 128, 65}, {63, 255, 254}};
  std::vector<uint8_t> pixels(64000, 7), converted(ZMBV_FRAME_BYTES);
  for (const Case& c : cases) {
    std::vector<uint8_t> palette(768, 0);
    palette[7 * 3 + 0] = c.value;  // red only
    zmbv_convert_frame(ZmbvPicture{pixels.data(), palette.data(), c.level}, converted.data());
    const uint8_t* p = converted.data() + 1234 * 4;
    EXPECT_EQ(p[0], 0) << int(c.value);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], c.expected) << int(c.value) << " at level " << c.level;
    EXPECT_EQ(p[3], 0);
  }
}

// Inflates a recording's video with zlib, rebuilds each picture from the block tables and XOR
// rows, and compares it with the conversion of the frame that went in. Returns the number of
// blocks each delta marked as changed.
std::vector<int> check_round_trip(const std::vector<std::vector<uint8_t>>& frames,
                                  const std::vector<uint8_t>& palette) {
  std::vector<int> marked;
  std::vector<Chunk> chunks = record(frames, palette);
  EXPECT_EQ(chunks.size(), 2 * frames.size());
  if (chunks.size() != 2 * frames.size()) return marked;
  ZmbvInflater z;
  std::vector<uint8_t> picture(256000), out;
  for (size_t n = 0; n < frames.size(); n++) {
    EXPECT_TRUE(z.feed(chunks[2 * n].data, &out)) << n;
    if (n % 300 == 0) {
      EXPECT_EQ(out.size(), 256000u);
      if (out.size() != 256000u) return marked;
      picture = out;
      marked.push_back(-1);
    } else {
      EXPECT_GE(out.size(), 520u);
      if (out.size() < 520u) return marked;
      size_t at = 520;
      int count = 0;
      for (int b = 0; b < 260; b++) {
        if (!out[b * 2]) continue;
        count++;
        int bx = b % 20, by = b / 20, rows = by == 12 ? 8 : 16;
        for (int r = 0; r < rows; r++, at += 64) {
          if (at + 64 > out.size()) {
            ADD_FAILURE() << "frame " << n << " ends inside its XOR rows";
            return marked;
          }
          for (int i = 0; i < 64; i++) picture[(by * 16 + r) * 1280 + bx * 64 + i] ^= out[at + i];
        }
      }
      EXPECT_EQ(at, out.size()) << n;
      marked.push_back(count);
    }
    for (int p = 0; p < 64000; p++) {
      const uint8_t* e = &palette[frames[n][p] * 3];
      const uint8_t want[4] = {uint8_t(e[2] << 2 | e[2] >> 4), uint8_t(e[1] << 2 | e[1] >> 4),
                               uint8_t(e[0] << 2 | e[0] >> 4), 0};
      if (memcmp(&picture[p * 4], want, 4) != 0) {
        ADD_FAILURE() << "frame " << n << " pixel " << p;
        return marked;
      }
    }
  }
  return marked;
}

// Pictures of every density give back every converted frame: the staging buffer's boundaries
// fall everywhere in them.
TEST(Zmbv, ZlibRoundTripOfMixedPictures) {
  std::vector<std::vector<uint8_t>> frames;
  uint32_t seed = 12345;
  for (int t = 0; t < 24; t++) {
    std::vector<uint8_t> f(64000, 0);
    int density = t % 6;  // 0 black .. 5 every pixel random
    for (int p = 0; p < 64000; p++) {
      seed = seed * 1664525u + 1013904223u;
      if (density && int(seed >> 29) < density + 2) f[p] = uint8_t(seed >> 16);
    }
    frames.push_back(f);
  }
  std::vector<uint8_t> palette(768);
  for (int i = 0; i < 768; i++) palette[i] = uint8_t((i * 11) & 63);
  check_round_trip(frames, palette);
}

// A still picture in one palette with a small moving part, over a key frame: only the blocks
// whose colours changed are marked, even where indices change to another index of the same
// colour, and the key frame holds the whole picture.
TEST(Zmbv, StillPictureWithAMovingPartAcrossAKeyFrame) {
  std::vector<uint8_t> palette(768);
  for (int i = 0; i < 256; i++)
    for (int c = 0; c < 3; c++)
      palette[i * 3 + c] = uint8_t((i % 128 * (c + 3)) & 63);          // i and i + 128 alike
  palette[255 * 3] = palette[255 * 3 + 1] = palette[255 * 3 + 2] = 1;  // the stroke's own colour
  std::vector<uint8_t> still(64000);
  for (int p = 0; p < 64000; p++) still[p] = uint8_t((p % 320 + p / 320) % 128);
  std::vector<std::vector<uint8_t>> frames;
  for (int t = 0; t < 304; t++) {
    std::vector<uint8_t> f = still;
    for (int y = 100; y < 104; y++) f[y * 320 + 40 + t % 200] = 255;  // a 1x4 stroke moving right
    if (t % 2)  // same colours, new indices (255 excepted: it is the stroke's)
      for (int p = 0; p < 320; p++) f[p] = uint8_t(f[p] < 127 ? f[p] + 128 : f[p]);
    frames.push_back(f);
  }
  std::vector<int> marked = check_round_trip(frames, palette);
  ASSERT_EQ(marked.size(), frames.size());
  for (size_t n = 1; n < marked.size(); n++) {
    if (n == 300) continue;
    // The stroke leaves one place and reaches the next: one block, or two across a block edge.
    size_t from = 40 + (n - 1) % 200, to = 40 + n % 200;
    EXPECT_EQ(marked[n], from / 16 == to / 16 ? 1 : 2) << "frame " << n;
  }
}

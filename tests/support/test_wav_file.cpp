// The tests' WAV builder, byte by byte: the plain 44-byte header every loader knows, the fields
// that follow from the shape, the layouts a loader must walk, and writing to a path.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/temp_files.h"
#include "support/wav_file.h"

namespace {

// Reads single fields out of the builder's output at fixed byte offsets, so a wrong size, order or
// pad byte shows up at its place. The tests start from a default WavShape, change the fields under
// test, and compare what wav_bytes returns. The readers assemble little-endian values by hand and
// check no bounds, so an offset must leave the whole field inside the vector.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint32_t le16(const std::vector<uint8_t>& b, size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8; }
std::string tag(const std::vector<uint8_t>& b, size_t at) {
  return std::string(b.begin() + long(at), b.begin() + long(at + 4));
}

TEST(WavFile, PlainSixteenBitMonoIsTheCanonicalHeader) {
  // The RIFF size 40 is the 48-byte total less the first 8 bytes. 0x22, 0x56 is 22050 frames per
  // second, and 0x44, 0xAC is 44100 bytes per second, at 2 bytes per frame.
  const std::vector<uint8_t> expected = {'R',  'I',  'F', 'F', 40,   0,    0, 0, 'W',  'A',  'V',  'E',
                                         'f',  'm',  't', ' ', 16,   0,    0, 0, 1,    0,    1,    0,
                                         0x22, 0x56, 0,   0,   0x44, 0xAC, 0, 0, 2,    0,    16,   0,
                                         'd',  'a',  't', 'a', 4,    0,    0, 0, 0x01, 0x00, 0xFE, 0xFF};
  EXPECT_EQ(wav_bytes(WavShape{}, pcm16({1, -2})), expected);
}

TEST(WavFile, Pcm16IsLittleEndianTwosComplement) {
  EXPECT_EQ(pcm16({-32768, 32767, -1, 0x1234}),
            (std::vector<uint8_t>{0x00, 0x80, 0xFF, 0x7F, 0xFF, 0xFF, 0x34, 0x12}));
}

TEST(WavFile, EightBitStereoFieldsAndAnOddDataChunk) {
  WavShape shape;
  shape.channels = 2;
  shape.bits = 8;
  shape.rate = 11025;
  std::vector<uint8_t> b = wav_bytes(shape, {0x80, 0x81, 0x82});
  // 44 header bytes, 3 of data and 1 pad. ASSERT stops the test here on a wrong size, before the
  // indexing below could run past the end.
  ASSERT_EQ(b.size(), 48u);
  EXPECT_EQ(le32(b, 4), b.size() - 8) << "the RIFF size counts the pad byte";
  EXPECT_EQ(le16(b, 22), 2u);
  EXPECT_EQ(le32(b, 24), 11025u);
  EXPECT_EQ(le32(b, 28), 22050u) << "bytes per second";
  EXPECT_EQ(le16(b, 32), 2u) << "bytes per frame";
  EXPECT_EQ(le16(b, 34), 8u);
  EXPECT_EQ(tag(b, 36), "data");
  EXPECT_EQ(le32(b, 40), 3u) << "the data size leaves the pad byte out";
  EXPECT_EQ(b[44], 0x80);
  EXPECT_EQ(b[46], 0x82);
  EXPECT_EQ(b[47], 0) << "pad";
}

TEST(WavFile, LayoutsALoaderMustWalk) {
  std::vector<uint8_t> data = pcm16({5, 6});
  WavShape list;
  list.odd_list_first = true;
  // The LIST chunk's 8-byte header starts at 12, its 3-byte body at 20, and the pad sits at 23, so
  // fmt starts at 24.
  std::vector<uint8_t> b = wav_bytes(list, data);
  EXPECT_EQ(tag(b, 12), "LIST");
  EXPECT_EQ(le32(b, 16), 3u);
  EXPECT_EQ(b[23], 0x7F) << "a pad byte that is not zero";
  EXPECT_EQ(tag(b, 24), "fmt ");
  EXPECT_EQ(le32(b, 4), b.size() - 8);

  WavShape extended;
  extended.fmt_size = 18;
  // The two extra format bytes at 36 push the data chunk from 36 to 38.
  b = wav_bytes(extended, data);
  EXPECT_EQ(le32(b, 16), 18u);
  EXPECT_EQ(le16(b, 36), 0u) << "an empty extension";
  EXPECT_EQ(tag(b, 38), "data");
  EXPECT_EQ(b.size(), 50u);

  WavShape data_first;
  data_first.data_before_fmt = true;
  // With 4 bytes of data the first chunk ends at 24, which puts the format body at 32.
  b = wav_bytes(data_first, data);
  EXPECT_EQ(tag(b, 12), "data");
  EXPECT_EQ(tag(b, 24), "fmt ");
  EXPECT_EQ(le16(b, 32), 1u) << "the format tag, after the data";

  WavShape lying;
  lying.declared_data = 1000;
  b = wav_bytes(lying, data);
  EXPECT_EQ(le32(b, 40), 1000u);
  EXPECT_EQ(b.size(), 48u) << "only the claim changes, not the bytes";
  EXPECT_EQ(le32(b, 4), 40u);
}

TEST(WavFile, WritesTheSameBytesToAPath) {
  WavShape shape;
  shape.rate = 44100;
  std::vector<uint8_t> data = pcm16({1, 2, 3});
  std::string path = test_temp_path("written.wav");
  ASSERT_TRUE(write_wav(path, shape, data));
  EXPECT_EQ(read_bytes(path), wav_bytes(shape, data));
  EXPECT_FALSE(write_wav(test_temp_path("no/such/folder.wav"), shape, data));
}

}  // namespace

// The WAV loader on small files built here: conversions, chunk walking, refusals, short files,
// the load callback's rhythm and the slot limit.
#include <gtest/gtest.h>

#include "audio/voice.h"
#include "audio/wav.h"
#include "tests/audio/sound_support.h"
#include "support/temp_files.h"
#include "support/wav_file.h"

#include <vector>

using namespace sound_test;

namespace {

// The load callback takes no arguments, so the count has to live outside the fixture.
int callbacks = 0;
void count_callback() { ++callbacks; }

class Wav : public ::testing::Test {
 protected:
  void SetUp() override {
    samples_free_all();
    mixer_init(22050);
    callbacks = 0;
    wav_set_load_callback(count_callback);
  }
  void TearDown() override {
    // Removed so that loads in other tests do not call into this counter.
    wav_set_load_callback(nullptr);
    samples_free_all();
  }
  std::vector<int16_t> frames(int id) {
    const SampleSlot& s = mixer.slots[id];
    // A copy, so the frames can still be compared after the slot has been freed or filled again.
    return std::vector<int16_t>(s.data, s.data + s.length);
  }
};

TEST_F(Wav, EightBitMono11025) {
  WavShape shape;
  shape.bits = 8;
  shape.rate = 11025;
  std::vector<uint8_t> data;
  for (int u = 0; u < 256; ++u) data.push_back(uint8_t(u));
  int id = wav_load(test_temp_file("u8.wav", wav_bytes(shape, data)).c_str());
  ASSERT_EQ(id, 0);
  std::vector<int16_t> got = frames(id);
  ASSERT_EQ(got.size(), 256u);
  // 8-bit WAV samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
  // 32512.
  for (int u = 0; u < 256; ++u) EXPECT_EQ(got[size_t(u)], (u - 128) * 256);
  // 11025 Hz is half the mix rate of 22050, so the voice moves half a frame per output frame,
  // 0x8000 in 16.16.
  EXPECT_EQ(mixer.slots[id].step, 0x8000u);
  EXPECT_EQ(mixer.slots[id].rate, 11025);
  EXPECT_EQ(mixer.slots[id].bits, 8);
  EXPECT_EQ(callbacks, 2) << "one call per 128 frames";
}

TEST_F(Wav, SixteenBitStereo44100) {
  WavShape shape;
  shape.channels = 2;
  shape.rate = 44100;
  // Left and right are averaged: (1000 - 3) / 2 gives 498. The fourth pair adds up to 65534, so
  // the sum needs more than 16 bits. The third, -65535 / 2, gives -32767, where a shift would
  // round down to -32768.
  std::vector<int16_t> lr = {1000, -3, -1, 0, -32768, -32767, 32767, 32767, 5, -6};
  int id = wav_load(test_temp_file("s16.wav", wav_bytes(shape, pcm16(lr))).c_str());
  ASSERT_EQ(id, 0);
  // (-1 + 0) / 2 and (5 - 6) / 2 truncate toward zero.
  EXPECT_EQ(frames(id), (std::vector<int16_t>{498, 0, -32767, 32767, 0}));
  EXPECT_EQ(mixer.slots[id].step, 0x20000u);
  EXPECT_EQ(mixer.slots[id].bits, 16);
}

TEST_F(Wav, ChunkLayouts) {
  std::vector<int16_t> mono = {1, -2, 3, -4, 32767};
  WavShape list;
  // Chunks are padded to an even size, so the walk has to step over the pad byte after an odd one
  // to find the next header.
  list.odd_list_first = true;
  WavShape extended;
  // A format chunk of 18 bytes has two more than the fields need, and they have to be skipped to
  // reach the data.
  extended.fmt_size = 18;
  WavShape zero_rate;
  // A rate of 0 is loaded as 22050 and so cannot lead to a step of 0.
  zero_rate.rate = 0;
  for (const WavShape* shape : {&list, &extended, &zero_rate}) {
    int id = wav_load(test_temp_file("layout.wav", wav_bytes(*shape, pcm16(mono))).c_str());
    ASSERT_GE(id, 0);
    EXPECT_EQ(frames(id), mono);
    EXPECT_EQ(mixer.slots[id].rate, 22050);
    EXPECT_EQ(mixer.slots[id].step, 0x10000u);
  }
}

TEST_F(Wav, Refusals) {
  std::vector<uint8_t> data(64, 0);
  WavShape float_tag;
  // Tag 3 is IEEE floating point; the loader takes integer PCM.
  float_tag.format = 3;
  float_tag.bits = 32;
  WavShape bits24;
  bits24.bits = 24;
  WavShape quad;
  quad.channels = 4;
  WavShape data_first;
  data_first.data_before_fmt = true;
  WavShape empty;
  for (const WavShape* shape : {&float_tag, &bits24, &quad, &data_first}) {
    EXPECT_EQ(wav_load(test_temp_file("bad.wav", wav_bytes(*shape, data)).c_str()), -3);
  }
  EXPECT_EQ(wav_load(test_temp_file("empty.wav", wav_bytes(empty, {})).c_str()), -3) << "no frames";
  EXPECT_EQ(wav_load(test_temp_file("text.wav", {'h', 'e', 'l', 'l', 'o', '\n'}).c_str()), -3);
  std::vector<uint8_t> rifx = wav_bytes(empty, data);
  // Turns the leading "RIFF" into "RIFX", the big-endian variant.
  rifx[3] = 'X';
  EXPECT_EQ(wav_load(test_temp_file("rifx.wav", rifx).c_str()), -3);
  std::vector<uint8_t> short_fmt = wav_bytes(empty, data);
  // Byte 16 is the low byte of the format chunk's size, after the 12-byte RIFF header and the
  // chunk's 4-byte name. PCM fields take 16 bytes.
  short_fmt[16] = 14;  // a fmt chunk too short to hold its fields
  EXPECT_EQ(wav_load(test_temp_file("short_fmt.wav", short_fmt).c_str()), -3);
  EXPECT_EQ(wav_load(test_temp_path("missing.wav").c_str()), -1);
  // With every load refused, slot 0 is the one each of them would have filled.
  EXPECT_EQ(mixer.slots[0].data, nullptr) << "failures leave the slot empty";
}

TEST_F(Wav, ThreeByteDataChunk) {
  WavShape shape;
  // The first two bytes make one little-endian frame, 0x1234; the odd third byte is dropped
  // instead of spoiling the load.
  int id = wav_load(test_temp_file("three.wav", wav_bytes(shape, {0x34, 0x12, 0x77})).c_str());
  ASSERT_GE(id, 0);
  EXPECT_EQ(frames(id), (std::vector<int16_t>{0x1234}));
}

TEST_F(Wav, TruncatedFileKeepsItsLengthWithASilentTail) {
  std::vector<int16_t> mono(300);
  for (size_t i = 0; i < mono.size(); ++i) mono[i] = int16_t(i + 1);
  WavShape shape;
  // The header promises 2000 bytes but 600 follow. The length comes from the header, so the slot
  // has 1000 frames.
  shape.declared_data = 1000 * 2;
  int id = wav_load(test_temp_file("cut.wav", wav_bytes(shape, pcm16(mono))).c_str());
  ASSERT_GE(id, 0);
  std::vector<int16_t> got = frames(id);
  ASSERT_EQ(got.size(), 1000u);
  // The file ends inside the third block (frames 256..383): that whole block is silent.
  for (size_t i = 0; i < 256; ++i) ASSERT_EQ(got[i], int16_t(i + 1));
  for (size_t i = 256; i < 1000; ++i) ASSERT_EQ(got[i], 0) << i;
  // Just the two complete blocks of 128 frames count; the partial third one brings no call.
  EXPECT_EQ(callbacks, 2);
}

TEST_F(Wav, HugeDeclarationIsNoMemory) {
  WavShape shape;
  // Nearly 2 GiB declared in a file with three frames. A short file alone is accepted, as the
  // truncated one shows, so it is the size that must end the load, with -4.
  shape.declared_data = int32_t(0x7FFFFFF0);
  EXPECT_EQ(wav_load(test_temp_file("huge.wav", wav_bytes(shape, pcm16({1, 2, 3}))).c_str()), -4);
}

TEST_F(Wav, ThirtyThirdLoad) {
  std::string path = test_temp_file("one.wav", wav_bytes(WavShape{}, pcm16({7})));
  for (int i = 0; i < SAMPLE_SLOTS; ++i) ASSERT_EQ(wav_load(path.c_str()), i);
  EXPECT_EQ(wav_load(path.c_str()), -5);
  // -5 and not -1: a free slot is looked for before the file.
  EXPECT_EQ(wav_load(test_temp_path("missing.wav").c_str()), -5) << "the file is not even opened";
  sample_free(7);
  EXPECT_EQ(wav_load(path.c_str()), 7) << "the lowest free slot";
}

}  // namespace

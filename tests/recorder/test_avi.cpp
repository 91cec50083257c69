// The recording file's container: the fixed header, the fields filled in at close and at each
// checkpoint, the index, odd-size padding, and what a failed write, the 2 GB guard code and a
// file that cannot be created leave behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "recorder/avi.h"
#include "recorder/zmbv.h"
#include "tests/recorder/recorder_test_util.h"
#include "support/temp_files.h"

using namespace rectest;

namespace {

struct Field {
  uint32_t offset;
  int width;  // 2 or 4 bytes, or 0 for a four-character code
  uint32_t value;
  const char* text;  // the code, when width is 0
};

// Every header field whose value does not depend on the recording.
const Field FIXED[] = {
    {0, 0, 0, "RIFF"},    {8, 0, 0, "AVI "},        {12, 0, 0, "LIST"},       {16, 4, 294, ""},
    {20, 0, 0, "hdrl"},   {24, 0, 0, "avih"},       {28, 4, 56, ""},          {32, 4, 14285, ""},
    {40, 4, 0, ""},       {44, 4, 0x110, ""},       {52, 4, 0, ""},           {56, 4, 2, ""},
    {64, 4, 320, ""},     {68, 4, 200, ""},         {72, 4, 0, ""},           {84, 4, 0, ""},
    {88, 0, 0, "LIST"},   {92, 4, 116, ""},         {96, 0, 0, "strl"},       {100, 0, 0, "strh"},
    {104, 4, 56, ""},     {108, 0, 0, "vids"},      {112, 0, 0, "ZMBV"},      {116, 4, 0, ""},
    {120, 2, 0, ""},      {122, 2, 0, ""},          {124, 4, 0, ""},          {128, 4, 1, ""},
    {132, 4, 70, ""},     {136, 4, 0, ""},          {148, 4, 0xFFFFFFFF, ""}, {152, 4, 0, ""},
    {156, 2, 0, ""},      {158, 2, 0, ""},          {160, 2, 320, ""},        {162, 2, 200, ""},
    {164, 0, 0, "strf"},  {168, 4, 40, ""},         {172, 4, 40, ""},         {176, 4, 320, ""},
    {180, 4, 200, ""},    {184, 2, 1, ""},          {186, 2, 32, ""},         {188, 0, 0, "ZMBV"},
    {192, 4, 256000, ""}, {196, 4, 0, ""},          {208, 4, 0, ""},          {212, 0, 0, "LIST"},
    {216, 4, 94, ""},     {220, 0, 0, "strl"},      {224, 0, 0, "strh"},      {228, 4, 56, ""},
    {232, 0, 0, "auds"},  {236, 4, 0, ""},          {240, 4, 0, ""},          {244, 2, 0, ""},
    {246, 2, 0, ""},      {248, 4, 0, ""},          {252, 4, 1, ""},          {256, 4, 22050, ""},
    {260, 4, 0, ""},      {272, 4, 0xFFFFFFFF, ""}, {276, 4, 2, ""},          {280, 4, 0, ""},
    {284, 4, 0, ""},      {288, 0, 0, "strf"},      {292, 4, 18, ""},         {296, 2, 1, ""},
    {298, 2, 1, ""},      {300, 4, 22050, ""},      {304, 4, 44100, ""},      {308, 2, 2, ""},
    {310, 2, 16, ""},     {312, 2, 0, ""},          {314, 0, 0, "LIST"},      {322, 0, 0, "movi"},
};

// The compact format's stream decodes to 8 bits a pixel: its bit count and image size say so.
void expect_fixed_header(const std::vector<uint8_t>& file, bool compact = false) {
  ASSERT_GE(file.size(), 326u);
  for (const Field& f : FIXED) {
    uint32_t value = f.value;
    if (compact && f.offset == 186) value = 8;
    if (compact && f.offset == 192) value = 64000;
    if (f.width == 0)
      EXPECT_EQ(fourcc(file, f.offset), f.text) << "at " << f.offset;
    else if (f.width == 2)
      EXPECT_EQ(u16(file, f.offset), value) << "at " << f.offset;
    else
      EXPECT_EQ(u32(file, f.offset), value) << "at " << f.offset;
  }
}

std::vector<uint8_t> noise_frame(uint32_t seed) {
  std::vector<uint8_t> f(64000);
  for (auto& b : f) {
    seed = seed * 1103515245u + 12345u;
    b = uint8_t(seed >> 24);
  }
  return f;
}

std::vector<uint8_t> palette_ramp() {
  std::vector<uint8_t> p(768);
  for (int i = 0; i < 768; i++) p[i] = uint8_t((i * 7) & 63);
  return p;
}

}  // namespace

TEST(Avi, HeaderAndIndexAfterSomeFrames) {
  for (const Format& format : FORMATS) {
    SCOPED_TRACE(format.name);
    std::string path = test_temp_path("frames.avi");
    DirectRecording rec;
    rec.compact = format.flag != 0;
    ASSERT_TRUE(rec.open(path));
    EXPECT_EQ(avi_writer.position, 326u);
    std::vector<uint8_t> palette = palette_ramp();
    const uint32_t n = 5;
    for (uint32_t i = 0; i < n; i++) {
      std::vector<uint8_t> f = i == 2 ? noise_frame(i) : std::vector<uint8_t>(64000, uint8_t(i));
      rec.frame(f.data(), palette.data(), 256, nullptr);
    }
    ASSERT_EQ(rec.close(), 0);
    std::vector<uint8_t> file = read_bytes(path);
    remove(path.c_str());

    expect_fixed_header(file, rec.compact);
    EXPECT_EQ(u32(file, 4), file.size() - 8);
    EXPECT_EQ(u32(file, 48), n);
    EXPECT_EQ(u32(file, 140), n);
    EXPECT_EQ(u32(file, 264), 315 * n);
    EXPECT_EQ(u32(file, 268), 638u);

    std::vector<Chunk> chunks = read_index(file);
    ASSERT_EQ(chunks.size(), 2 * n);
    uint32_t largest_video = 0, largest = 0;
    uint32_t expected_offset = 4;  // the first chunk follows "movi" directly
    for (uint32_t i = 0; i < chunks.size(); i++) {
      const Chunk& c = chunks[i];
      EXPECT_EQ(c.offset, expected_offset) << i;
      EXPECT_EQ(fourcc(file, 322 + c.offset), c.id);
      EXPECT_EQ(u32(file, 322 + c.offset + 4), c.size);
      if (i % 2 == 0) {
        EXPECT_EQ(c.id, "00dc");
        EXPECT_EQ(c.flags, i == 0 ? 0x10u : 0u);
        largest_video = std::max(largest_video, c.size);
      } else {
        EXPECT_EQ(c.id, "01wb");
        EXPECT_EQ(c.flags, 0x10u);
        EXPECT_EQ(c.size, 630u);
      }
      largest = std::max(largest, c.size);
      expected_offset += 8 + c.size + (c.size & 1);
    }
    // idx1 follows the last chunk; the movi list covers everything from "movi" to it.
    EXPECT_EQ(u32(file, 318), expected_offset);
    EXPECT_EQ(fourcc(file, 322 + expected_offset), "idx1");
    EXPECT_EQ(u32(file, 322 + expected_offset + 4), 16 * 2 * n);
    EXPECT_EQ(322 + expected_offset + 8 + 16 * 2 * n, file.size());
    EXPECT_EQ(u32(file, 36), (largest_video + 630) * 70);
    EXPECT_EQ(u32(file, 60), largest + 8);
    EXPECT_EQ(u32(file, 144), largest_video + 8);
  }
}

TEST(Avi, ZeroFrames) {
  for (const Format& format : FORMATS) {
    SCOPED_TRACE(format.name);
    std::string path = test_temp_path("empty.avi");
    DirectRecording rec;
    rec.compact = format.flag != 0;
    ASSERT_TRUE(rec.open(path));
    ASSERT_EQ(rec.close(), 0);
    std::vector<uint8_t> file = read_bytes(path);
    remove(path.c_str());
    expect_fixed_header(file, rec.compact);
    ASSERT_EQ(file.size(), 334u);
    EXPECT_EQ(u32(file, 318), 4u);  // movi list holds only its type
    EXPECT_EQ(fourcc(file, 326), "idx1");
    EXPECT_EQ(u32(file, 330), 0u);
    EXPECT_EQ(u32(file, 4), 326u);
    EXPECT_EQ(u32(file, 48), 0u);
    EXPECT_EQ(u32(file, 140), 0u);
    EXPECT_EQ(u32(file, 264), 0u);
  }
}

TEST(Avi, OddChunkIsPadded) {
  std::string path = test_temp_path("odd.avi");
  ASSERT_EQ(avi_open(path.c_str()), 0);
  avi_write_headers();
  const uint8_t five[5] = {1, 2, 3, 4, 5};
  avi_write_chunk("01wb", five, 5, 0x10);
  avi_write_chunk("01wb", five, 4, 0x10);
  avi_finish(0, 9);
  ASSERT_EQ(avi_writer.error, 0);
  std::vector<uint8_t> file = read_bytes(path);
  remove(path.c_str());
  std::vector<Chunk> chunks = read_index(file);
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[0].offset, 4u);
  EXPECT_EQ(chunks[0].size, 5u);
  EXPECT_EQ(u32(file, 326 + 4), 5u);
  EXPECT_EQ(file[326 + 8 + 5], 0);  // pad byte
  EXPECT_EQ(chunks[1].offset, 4u + 8 + 5 + 1);
  EXPECT_EQ(chunks[1].size, 4u);
  EXPECT_EQ(u32(file, 60), 13u);  // largest chunk 5, plus its header
}

TEST(Avi, CannotCreate) {
  EXPECT_EQ(avi_open("/nonexistent-dir/x/out.avi"), RECORDER_ERROR_CREATE);
  EXPECT_EQ(avi_writer.error, RECORDER_ERROR_CREATE);
  EXPECT_EQ(avi_writer.sink.write, nullptr);
  avi_finish(0, 0);  // harmless
  EXPECT_EQ(avi_writer.error, RECORDER_ERROR_CREATE);
}

// A file that takes no more than 100 bytes (a size limit standing in for a full disk): the
// header cannot even be completed, and nothing after the failure writes.
TEST(Avi, FullFileStopsEveryWrite) {
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  ASSERT_EQ(avi_open(test_temp_path("full.avi").c_str()), 0);
  avi_write_headers();
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(avi_writer.error, RECORDER_ERROR_WRITE);
  uint32_t position = avi_writer.position;
  const uint8_t data[630] = {};
  avi_write_chunk("01wb", data, 630, 0x10);
  avi_write_u32(7);
  avi_patch_u32(4, 99);
  avi_write_video_chunk(data, 630, 1);
  EXPECT_EQ(avi_writer.position, position);
  EXPECT_EQ(avi_writer.index_count, 0u);
  avi_finish(1, 315);
  EXPECT_EQ(avi_writer.error, RECORDER_ERROR_WRITE);
}

// A black picture with a square of noise that moves a little each frame: a few kilobytes of
// delta per frame, so a file of a few hundred kilobytes holds a dozen frames.
static std::vector<uint8_t> moving_square(uint32_t n) {
  std::vector<uint8_t> f(64000, 0);
  uint32_t seed = n * 2654435761u + 1;
  for (int y = 0; y < 48; y++)
    for (int x = 0; x < 48; x++) {
      seed = seed * 1103515245u + 12345u;
      f[size_t(40 + y + int(n % 50)) * 320 + size_t(60 + x + int(n * 3 % 200))] = uint8_t(seed >> 24);
    }
  return f;
}

// A write that fails part-way through a recording (the file size limit standing in for a full
// disk): later frames write nothing; the close cannot add the index (it would need new space),
// so it cuts the file after the last frame it holds whole and makes the header true for those
// frames in place. The count it gives is theirs, not the frames that were tried.
TEST(Avi, WriteFailureLeavesAFileThatSaysWhatItHolds) {
  for (const Format& format : FORMATS) {
    SCOPED_TRACE(format.name);
    struct Case {
      rlim_t limit;
      uint32_t checkpoint_every;  // 0: none, as a recording cut before its first second
    };
    const Case cases[] = {{300000, 0}, {300000, 5}, {150001, 3}, {90000, 0}};
    for (const Case& c : cases) {
      std::string path = test_temp_path("fail.avi"), what = "limit " + std::to_string(c.limit);
      struct rlimit saved;
      ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
      void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
      struct rlimit small = saved;
      small.rlim_cur = c.limit;
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

      DirectRecording rec;
      rec.compact = format.flag != 0;
      rec.checkpoint_every = c.checkpoint_every;
      ASSERT_TRUE(rec.open(path));
      std::vector<uint8_t> palette = palette_ramp();
      uint32_t tried = 0;
      while (avi_writer.error == 0 && tried < 200) {
        std::vector<uint8_t> f = moving_square(tried);
        rec.frame(f.data(), palette.data(), 256, nullptr);
        tried++;
      }
      EXPECT_EQ(avi_writer.error, RECORDER_ERROR_WRITE) << what;
      uint32_t position = avi_writer.position;
      uint32_t entries = avi_writer.index_count;
      std::vector<uint8_t> f = moving_square(999);
      rec.frame(f.data(), palette.data(), 256, nullptr);
      EXPECT_EQ(avi_writer.position, position) << what;
      EXPECT_EQ(avi_writer.index_count, entries) << what;
      EXPECT_EQ(rec.close(), RECORDER_ERROR_WRITE) << what;
      setrlimit(RLIMIT_FSIZE, &saved);
      signal(SIGXFSZ, old_handler);

      std::vector<uint8_t> file = read_bytes(path);
      remove(path.c_str());
      EXPECT_LE(file.size(), c.limit) << what;
      ASSERT_GE(file.size(), 326u) << what;
      expect_fixed_header(file, rec.compact);
      uint32_t held = rec.held;
      EXPECT_GE(held, 1u) << what;
      EXPECT_LT(held, tried) << what << ": the frame being written when the write failed is not held";
      // Read without an index, as a player must: exactly the frames held, ending at the file's end.
      std::vector<WalkedChunk> chunks = walk_movi(file, file.size());
      ASSERT_EQ(chunks.size(), 2 * held) << what;
      EXPECT_EQ(walked_end(chunks), file.size()) << what << ": the partial frame is cut off";
      uint32_t largest_video = 0;
      ZmbvInflater z;
      std::vector<uint8_t> out;
      for (uint32_t i = 0; i < chunks.size(); i++) {
        EXPECT_EQ(chunks[i].id, i % 2 ? "01wb" : "00dc") << what << " chunk " << i;
        if (i % 2) continue;
        largest_video = std::max(largest_video, chunks[i].size);
        std::vector<uint8_t> data(file.begin() + chunks[i].at + 8,
                                  file.begin() + chunks[i].at + 8 + chunks[i].size);
        EXPECT_TRUE(z.feed(data, &out)) << what << ": frame " << i / 2 << " does not inflate";
      }
      EXPECT_EQ(u32(file, 4), file.size() - 8) << what;
      EXPECT_EQ(u32(file, 318), file.size() - 322) << what;
      EXPECT_EQ(u32(file, 48), held) << what;
      EXPECT_EQ(u32(file, 140), held) << what;
      EXPECT_EQ(u32(file, 264), 315 * held) << what;
      EXPECT_EQ(u32(file, 36), (largest_video + 630) * 70) << what;
      EXPECT_EQ(u32(file, 60), std::max(largest_video, 630u) + 8) << what;
      EXPECT_EQ(u32(file, 144), largest_video + 8) << what;
      EXPECT_EQ(u32(file, 268), 638u) << what;
    }
  }
}

// Checkpoints make the header true for the file as it stands, so a recording cut off after one
// plays that far; the finished file is the same, byte for byte, as one made without them.
TEST(Avi, CheckpointsKeepTheHeaderTrueAndTheFinishedFileAsItIs) {
  for (const Format& format : FORMATS) {
    SCOPED_TRACE(format.name);
    std::vector<uint8_t> palette = palette_ramp();
    std::vector<uint8_t> finished[2];
    for (int with = 0; with < 2; with++) {
      std::string path = test_temp_path("checkpoints.avi");
      DirectRecording rec;
      rec.compact = format.flag != 0;
      rec.checkpoint_every = with ? 7 : 0;
      ASSERT_TRUE(rec.open(path));
      for (uint32_t i = 0; i < 25; i++) {
        std::vector<uint8_t> f = i == 9 ? noise_frame(i) : moving_square(i);
        rec.frame(f.data(), palette.data(), 256, nullptr);
        if (!with || i + 1 != 21) continue;
        // Just after the third checkpoint: what the file on disk says now.
        std::vector<uint8_t> now = read_bytes(path);
        ASSERT_EQ(now.size(), avi_writer.position) << "the checkpoint put every chunk into the file";
        EXPECT_EQ(u32(now, 4), now.size() - 8);
        EXPECT_EQ(u32(now, 318), now.size() - 322);
        EXPECT_EQ(u32(now, 48), 21u);
        EXPECT_EQ(u32(now, 140), 21u);
        EXPECT_EQ(u32(now, 264), 21u * 315);
        EXPECT_EQ(u32(now, 144), avi_writer.largest_video_chunk + 8);
        EXPECT_EQ(u32(now, 60), avi_writer.largest_chunk + 8);
        EXPECT_EQ(u32(now, 36), (avi_writer.largest_video_chunk + 630) * 70);
        EXPECT_EQ(walk_movi(now, now.size()).size(), 42u);
      }
      ASSERT_EQ(rec.close(), 0);
      EXPECT_EQ(rec.held, 25u);
      finished[with] = read_bytes(path);
      remove(path.c_str());
    }
    EXPECT_EQ(u32(finished[1], 48), 25u);
    EXPECT_TRUE(finished[0] == finished[1]) << "checkpoints changed the finished file";
  }
}

// Code 4 (the size guard) stops the frames but the close still writes the index and the header,
// and the code stays 4.
TEST(Avi, SizeGuardCodeStillFinishesTheFile) {
  for (const Format& format : FORMATS) {
    SCOPED_TRACE(format.name);
    std::string path = test_temp_path("guard.avi");
    DirectRecording rec;
    rec.compact = format.flag != 0;
    ASSERT_TRUE(rec.open(path));
    std::vector<uint8_t> palette = palette_ramp();
    std::vector<uint8_t> black(64000, 0);
    for (int i = 0; i < 3; i++) rec.frame(black.data(), palette.data(), 256, nullptr);
    avi_set_error(RECORDER_ERROR_SIZE_LIMIT);
    avi_set_error(RECORDER_ERROR_WRITE);  // the first code wins
    uint32_t position = avi_writer.position;
    rec.frame(black.data(), palette.data(), 256, nullptr);
    EXPECT_EQ(avi_writer.position, position);
    rec.frames = 3;
    rec.samples = 3 * 315;
    EXPECT_EQ(rec.close(), RECORDER_ERROR_SIZE_LIMIT);
    std::vector<uint8_t> file = read_bytes(path);
    remove(path.c_str());
    expect_fixed_header(file, rec.compact);
    EXPECT_EQ(u32(file, 4), file.size() - 8);
    EXPECT_EQ(u32(file, 48), 3u);
    EXPECT_EQ(read_index(file).size(), 6u);
  }
}

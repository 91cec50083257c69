// Palette files: reading, the short-read and open errors that change nothing, partial copies
// into a scene's palette, and writing (including a device that fills up).
#include "gfx/palette.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/vga.h"
#include "tests/gfx/gfx_fixture.h"
#include "support/temp_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Exercises palette files through real files on disk: applying one to the live palette, loading
// part of one into a scene's palette, and saving. The tests put a byte pattern in a temporary
// file, call the function under test, then compare its return code and the bytes it left behind.
// current_palette is shared state: distinct_palette derives its pattern from it, so the pattern
// has to be built before the call that replaces it.
class PaletteFile : public GfxTest {
 protected:
  PaletteFile() : GfxTest({.machine = true}) {}

  // A palette unlike the DAC's start-up one in every byte.
  static std::vector<uint8_t> distinct_palette(size_t size = PALETTE_BYTES) {
    std::vector<uint8_t> bytes(size);
    // The mask keeps values in 0..63, so loading leaves them unaltered: a current value of 60 at i
    // = 0 gives 77 & 63 = 13. The index wraps because one caller asks for 800 bytes.
    for (size_t i = 0; i < size; i++) bytes[i] = uint8_t((current_palette[i % PALETTE_BYTES] + 17 + i) & 63);
    return bytes;
  }
};

TEST_F(PaletteFile, AppliesAFullFile) {
  std::vector<uint8_t> bytes = distinct_palette();
  EXPECT_EQ(apply_palette_file(test_temp_file("a.pal", bytes).c_str()), 0);
  EXPECT_EQ(0, std::memcmp(current_palette, bytes.data(), PALETTE_BYTES));
  EXPECT_EQ(0, std::memcmp(vga_dac(), bytes.data(), PALETTE_BYTES));
}

TEST_F(PaletteFile, ErrorsChangeNothing) {
  std::vector<uint8_t> before(current_palette, current_palette + PALETTE_BYTES);
  std::vector<uint8_t> dac_before(vga_dac(), vga_dac() + PALETTE_BYTES);
  // Code 2 means the file opened but held too little, be it one byte short or empty; code 1 means
  // it did not open.
  EXPECT_EQ(apply_palette_file(test_temp_file("short.pal", distinct_palette(767)).c_str()), 2);
  EXPECT_EQ(apply_palette_file(test_temp_file("empty.pal", {}).c_str()), 2);
  EXPECT_EQ(apply_palette_file(test_temp_path("missing.pal").c_str()), 1);
  EXPECT_EQ(0, std::memcmp(current_palette, before.data(), PALETTE_BYTES));
  EXPECT_EQ(0, std::memcmp(vga_dac(), dac_before.data(), PALETTE_BYTES));
}

TEST_F(PaletteFile, ExtraBytesAreIgnoredAndValuesKeepSixBits) {
  std::vector<uint8_t> bytes = distinct_palette(800);
  // High bits are dropped, not clamped: 0xFF & 63 is 63, but 64 & 63 is 0.
  bytes[0] = 0xFF;
  bytes[1] = 64;
  EXPECT_EQ(apply_palette_file(test_temp_file("long.pal", bytes).c_str()), 0);
  EXPECT_EQ(current_palette[0], 63);
  EXPECT_EQ(current_palette[1], 0);
  EXPECT_EQ(0, std::memcmp(current_palette + 2, bytes.data() + 2, PALETTE_BYTES - 2));
  EXPECT_EQ(0, std::memcmp(vga_dac(), current_palette, PALETTE_BYTES));
}

TEST_F(PaletteFile, DosPathsAreAccepted) {
  std::vector<uint8_t> bytes = distinct_palette();
  fs::create_directories(test_temp_path("images"));
  test_temp_file("images/choc.pal", bytes);
  // Backslashes and capitals must still find images/choc.pal, even where the file system tells
  // case apart.
  std::string dos_path = test_temp_dir() + "\\IMAGES\\CHOC.PAL";
  EXPECT_EQ(apply_palette_file(dos_path.c_str()), 0);
  EXPECT_EQ(0, std::memcmp(current_palette, bytes.data(), PALETTE_BYTES));
}

TEST_F(PaletteFile, LoadCopiesOnlyTheChosenEntries) {
  std::vector<uint8_t> bytes = distinct_palette();
  std::string path = test_temp_file("b.pal", bytes);
  Palette scene;
  std::memset(scene, 0x11, sizeof scene);
  // Both ends are inclusive: entries 160 to 239 are bytes 480 to 719.
  EXPECT_EQ(load_palette_file(path.c_str(), scene, 160, 239), 0);
  for (int e = 0; e < 256; e++) {
    bool copied = e >= 160 && e <= 239;
    for (int c = 0; c < 3; c++) ASSERT_EQ(scene[e * 3 + c], copied ? bytes[e * 3 + c] : 0x11) << e;
  }
  EXPECT_EQ(0, std::memcmp(current_palette, bytes.data(), PALETTE_BYTES));  // shown at once

  // Refilled so that a failed load writing anything would show.
  std::memset(scene, 0x11, sizeof scene);
  EXPECT_EQ(load_palette_file(test_temp_file("c.pal", distinct_palette(767)).c_str(), scene, 0, 255), 2);
  EXPECT_EQ(load_palette_file(test_temp_path("none.pal").c_str(), scene, 0, 255), 1);
  for (uint8_t b : scene) ASSERT_EQ(b, 0x11);
}

TEST_F(PaletteFile, SaveWritesTheEntriesAndReportsFailures) {
  std::vector<uint8_t> bytes = distinct_palette();
  std::string path = test_temp_path("out.pal");
  // Saving returns 1 for success and 0 for failure, the reverse of loading, where 0 is success.
  EXPECT_EQ(save_palette_file(bytes.data(), path.c_str()), 1);
  EXPECT_EQ(read_bytes(path), bytes);

  EXPECT_EQ(save_palette_file(bytes.data(), test_temp_path("no/such/x.pal").c_str()), 0);
  if (fs::exists("/dev/full")) {  // a device that is always full: the flush falls short
    EXPECT_EQ(save_palette_file(bytes.data(), "/dev/full"), 0);
  }
}

}  // namespace

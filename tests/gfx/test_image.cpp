// Images: raw loading and its errors (straight to the screen, into an Image, into a chunked
// store), and blit clipping, keyed blits, sheet cells and regions reaching past their image.
#include "core/present.h"
#include "gfx/image.h"
#include "gfx/palette.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/vga.h"
#include "tests/gfx/gfx_fixture.h"
#include "support/temp_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint8_t BG = 7;

// A pixel pattern that differs between neighbouring rows and columns and never equals BG.
uint8_t pattern(int x, int y) { return uint8_t(((x * 3 + y * 5) % 200) + 10); }

std::vector<uint8_t> picture(int width, int height) {
  std::vector<uint8_t> bytes(size_t(width) * height);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) bytes[size_t(y) * width + x] = pattern(x, y);
  return bytes;
}

class ImageTest : public GfxTest {
 protected:
  ImageTest() : GfxTest({.machine = true, .background = BG}) {}
  void TearDown() override {
    image_free(&image);
    chunked_image_free(&chunked);
    GfxTest::TearDown();
  }

  void load(int width, int height) {
    ASSERT_EQ(image_load(&image, test_temp_file("img.raw", picture(width, height)).c_str(), width, height),
              0);
  }

  // Checks that the screen shows source pixel (x - dx + sx, y - dy + sy) of a picture() inside
  // the screen rectangle [x0, x1) x [y0, y1) and BG everywhere else.
  static void expect_blit(int x0, int y0, int x1, int y1, int dx, int dy, int sx = 0, int sy = 0) {
    int wrong = 0;
    for (int y = 0; y < SCREEN_HEIGHT; y++)
      for (int x = 0; x < SCREEN_WIDTH; x++) {
        bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
        uint8_t want = inside ? pattern(x - dx + sx, y - dy + sy) : BG;
        if (at(x, y) != want && wrong++ < 5)
          ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(at(x, y)) << ", want " << int(want);
      }
    EXPECT_EQ(wrong, 0);
  }

  static bool screen_untouched() {
    for (int i = 0; i < SCREEN_BYTES; i++)
      if (back_buffer[i] != BG) return false;
    return true;
  }

  Image image = {};
  ChunkedImage chunked = {};
};

// ---- Loading ----

TEST_F(ImageTest, ImageLoadReadsRowsInOrder) {
  load(256, 32);
  EXPECT_EQ(image.width, 256);
  EXPECT_EQ(image.height, 32);
  std::vector<uint8_t> want = picture(256, 32);
  EXPECT_EQ(0, std::memcmp(image.pixels, want.data(), want.size()));
}

TEST_F(ImageTest, ImageLoadErrorsLeaveItEmpty) {
  struct Case {
    int bytes, width, height, result;
  } cases[] = {
      {256 * 32 - 1, 256, 32, 3},  // one byte short
      {0, 8, 8, 3},
      {321 * 2, 321, 2, 1},  // wider than the row buffer
      {64, 0, 8, 1},
      {64, 8, 0, 1},
      {64, 8, -1, 1},
  };
  for (const Case& c : cases) {
    std::string path = test_temp_file("e.raw", std::vector<uint8_t>(size_t(c.bytes), 9));
    EXPECT_EQ(image_load(&image, path.c_str(), c.width, c.height), c.result) << c.width;
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.width, 0);
  }
  EXPECT_EQ(image_load(&image, test_temp_path("missing.raw").c_str(), 8, 8), 2);
  EXPECT_EQ(image.pixels, nullptr);
  image_free(&image);  // harmless on an empty image
  blit_image(&image, 0, 0);
  EXPECT_TRUE(screen_untouched());
}

TEST_F(ImageTest, LoadRawToScreen) {
  Palette pal;
  for (int i = 0; i < PALETTE_BYTES; i++) pal[i] = uint8_t((current_palette[i] + 5) & 63);
  std::string pal_path = test_temp_file("s.pal", std::vector<uint8_t>(pal, pal + PALETTE_BYTES));
  std::vector<uint8_t> raw = picture(320, 200);
  std::string raw_path = test_temp_file("s.raw", raw);
  EXPECT_EQ(load_raw_to_screen(pal_path.c_str(), raw_path.c_str()), 0);
  EXPECT_EQ(0, std::memcmp(back_buffer, raw.data(), SCREEN_BYTES));
  EXPECT_EQ(0, std::memcmp(current_palette, pal, PALETTE_BYTES));
}

TEST_F(ImageTest, LoadRawToScreenErrors) {
  std::vector<uint8_t> pal(PALETTE_BYTES, 1);
  std::string pal_path = test_temp_file("s.pal", pal);
  std::string short_pal = test_temp_file("short.pal", std::vector<uint8_t>(767, 1));
  std::vector<uint8_t> raw = picture(320, 200);
  std::string raw_path = test_temp_file("s.raw", raw);

  EXPECT_EQ(load_raw_to_screen(test_temp_path("none.pal").c_str(), raw_path.c_str()), 1);
  EXPECT_EQ(load_raw_to_screen(short_pal.c_str(), raw_path.c_str()), 1);
  EXPECT_TRUE(screen_untouched());
  EXPECT_EQ(load_raw_to_screen(pal_path.c_str(), test_temp_path("none.raw").c_str()), 2);
  EXPECT_TRUE(screen_untouched());
  EXPECT_EQ(current_palette[0], 1);  // the palette went first

  // One byte short: the 199 complete rows stay, the last row is left as it was.
  std::vector<uint8_t> cut(raw.begin(), raw.end() - 1);
  EXPECT_EQ(load_raw_to_screen(pal_path.c_str(), test_temp_file("cut.raw", cut).c_str()), 3);
  EXPECT_EQ(0, std::memcmp(back_buffer, raw.data(), 199 * 320));
  EXPECT_EQ(at(0, 199), BG);
}

TEST_F(ImageTest, ReadRawRowsClipsInsteadOfWritingPastTheScreen) {
  // 40 x 10 rows placed at (300, 195): 20 columns of 5 rows are visible.
  std::vector<uint8_t> raw = picture(40, 10);
  raw.push_back(0xAB);  // the byte after the rows
  std::string path = test_temp_file("r.raw", raw);
  std::FILE* f = dos_fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(read_raw_rows(f, 40, 10, 300, 195), 0);
  EXPECT_EQ(std::fgetc(f), 0xAB);  // every row was consumed, visible or not
  std::fclose(f);
  expect_blit(300, 195, 320, 200, 300, 195);

  f = dos_fopen(path.c_str(), "rb");
  EXPECT_EQ(read_raw_rows(f, 40, 11, 0, 0), 3);  // asks for more than the file holds
  std::fclose(f);
  EXPECT_EQ(read_raw_rows(nullptr, 40, 1, 0, 0), 3);
}

TEST_F(ImageTest, ChunkedSizeLimit) {
  std::string path = test_temp_file("big.raw", picture(320, 819));
  EXPECT_EQ(chunked_image_load(&chunked, path.c_str(), 320, 820), 4);  // 262400 pixels
  EXPECT_EQ(chunked.piece_count, 0);
  for (uint8_t* piece : chunked.pieces) EXPECT_EQ(piece, nullptr);
  EXPECT_EQ(chunked_image_load(&chunked, path.c_str(), 321, 10), 4);

  EXPECT_EQ(chunked_image_load(&chunked, path.c_str(), 320, 819), 0);  // 262080 pixels
  EXPECT_EQ(chunked.piece_count, 8);
  // Reads across piece boundaries give the file's bytes.
  std::vector<uint8_t> want = picture(320, 819);
  std::vector<uint8_t> got(want.size(), 0);
  chunked_image_read(&chunked, 0, int(want.size()), got.data());
  EXPECT_EQ(got, want);
  uint8_t span[100];
  chunked_image_read(&chunked, CHUNK_BYTES * 3 - 50, 100, span);
  EXPECT_EQ(0, std::memcmp(span, want.data() + CHUNK_BYTES * 3 - 50, 100));
  // A read reaching past the end copies what exists.
  std::memset(span, 0xCC, sizeof span);
  chunked_image_read(&chunked, int(want.size()) - 10, 100, span);
  EXPECT_EQ(0, std::memcmp(span, want.data() + want.size() - 10, 10));
  EXPECT_EQ(span[10], 0xCC);
}

TEST_F(ImageTest, ChunkedLoadErrorsFreeEverything) {
  std::vector<uint8_t> raw = picture(320, 300);
  raw.pop_back();
  EXPECT_EQ(chunked_image_load(&chunked, test_temp_file("c.raw", raw).c_str(), 320, 300), 3);
  EXPECT_EQ(chunked.piece_count, 0);
  for (uint8_t* piece : chunked.pieces) EXPECT_EQ(piece, nullptr);
  EXPECT_EQ(chunked_image_load(&chunked, test_temp_path("none.raw").c_str(), 320, 300), 2);
  EXPECT_EQ(chunked.piece_count, 0);
  blit_chunked_image(&chunked, 0, 0);
  EXPECT_TRUE(screen_untouched());
  chunked_image_free(&chunked);
}

TEST_F(ImageTest, ChunkedBlitIsClipped) {
  // 300 x 300: rows cross piece boundaries in the middle.
  ASSERT_EQ(chunked_image_load(&chunked, test_temp_file("c.raw", picture(300, 300)).c_str(), 300, 300), 0);
  EXPECT_EQ(chunked.piece_count, 3);
  blit_chunked_image(&chunked, 40, -50);
  expect_blit(40, 0, 320, 200, 40, -50);
  std::memset(back_buffer, BG, SCREEN_BYTES);
  blit_chunked_image_keyed(&chunked, -10, 0, pattern(10, 0));
  EXPECT_EQ(at(0, 0), BG);  // keyed out
  EXPECT_EQ(at(1, 0), pattern(11, 0));
}

// ---- Blits ----

TEST_F(ImageTest, BlitClipsAtTheBottomRight) {
  load(256, 32);
  blit_image(&image, 100, 190);  // 220 columns of the first 10 rows
  expect_blit(100, 190, 320, 200, 100, 190);
}

TEST_F(ImageTest, BlitClipsAtTheTopLeft) {
  load(256, 32);
  blit_image(&image, -300, 0);  // visible width -44
  EXPECT_TRUE(screen_untouched());
  blit_image(&image, 0, -32);
  blit_image(&image, 320, 0);
  blit_image(&image, 0, 200);
  EXPECT_TRUE(screen_untouched());
  blit_image(&image, -10, -5);
  expect_blit(0, 0, 246, 27, -10, -5);
}

TEST_F(ImageTest, KeyedBlitsSkipTheKey) {
  std::vector<uint8_t> pixels = {0, 1, 0, 2, 3, 0, 4, 0};  // 4 x 2
  std::string path = test_temp_file("k.raw", pixels);
  ASSERT_EQ(image_load(&image, path.c_str(), 4, 2), 0);
  blit_image_region_keyed(&image, 0, 0, 4, 2, 10, 10, 0);
  const uint8_t want_keyed[2][4] = {{BG, 1, BG, 2}, {3, BG, 4, BG}};
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 4; x++) EXPECT_EQ(at(10 + x, 10 + y), want_keyed[y][x]) << x << "," << y;

  blit_image_region_keyed(&image, 0, 0, 4, 2, 20, 10, -1);  // as blit_image_region
  blit_image_region(&image, 0, 0, 4, 2, 30, 10);
  blit_image_keyed(&image, 40, 10, 256);  // only the low byte counts: key 0
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 4; x++) {
      EXPECT_EQ(at(20 + x, 10 + y), pixels[y * 4 + x]);
      EXPECT_EQ(at(30 + x, 10 + y), pixels[y * 4 + x]);
      EXPECT_EQ(at(40 + x, 10 + y), want_keyed[y][x]);
    }
}

TEST_F(ImageTest, SheetCellTakesItsRectangle) {
  load(256, 64);
  blit_sheet_cell(&image, 9, 8, 32, 32, 50, 60);  // cell (1, 1): the rectangle at (32, 32)
  expect_blit(50, 60, 82, 92, 50, 60, 32, 32);
  std::memset(back_buffer, BG, SCREEN_BYTES);
  blit_sheet_cell(&image, 3, 0, 32, 32, 0, 0);  // no columns: nothing
  EXPECT_TRUE(screen_untouched());
}

TEST_F(ImageTest, RegionIsCutToItsImage) {
  load(256, 32);
  blit_image_region(&image, 250, 20, 20, 20, 0, 0);  // 6 x 12 of it exists
  expect_blit(0, 0, 6, 12, 0, 0, 250, 20);
  std::memset(back_buffer, BG, SCREEN_BYTES);
  blit_image_region(&image, -4, -2, 8, 8, 100, 100);  // starts before the image
  expect_blit(104, 102, 108, 108, 100, 100, -4, -2);
  std::memset(back_buffer, BG, SCREEN_BYTES);
  blit_image_region(&image, 300, 0, 8, 8, 0, 0);
  blit_image_region(&image, 0, 0, 0, 8, 0, 0);
  EXPECT_TRUE(screen_untouched());
}

}  // namespace

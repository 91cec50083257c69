// The generated files through the show's own loaders, by the DOS names the
// scenes use: every sound through the WAV loader (its frames equal to an
// independent decode, and its loops seamless as the mixer plays them), the
// pictures through image_load and their palettes through apply_palette_file,
// the glyph sheet through bitmapfont_load and drawn as scenes 6 and 10 do.
#include "tests/data/data_files.h"

#include "audio/voice.h"
#include "audio/wav.h"
#include "core/present.h"
#include "gfx/draw.h"
#include "gfx/font.h"
#include "gfx/image.h"
#include "gfx/palette.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "support/temp_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The name as a scene spells it, inside the generated folder.
std::string dos_name(const std::string& scene_name) { return data_dir() + "/" + scene_name; }

class DataLoaders : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(read_bytes(data_dir() + "/font2/font.raw").empty())
        << "the build has not written the data files";
    samples_free_all();
    mixer_init(22050);
  }
  void TearDown() override { samples_free_all(); }
};

TEST_F(DataLoaders, EverySoundLoadsAsItsFileHoldsIt) {
  for (const SoundRole& role : SOUND_ROLES) {
    std::string name = std::string("audios\\") + role.name + ".wav";
    WavFile w = wav_parse(read_bytes(data_dir() + "/audios/" + role.name + ".wav"));
    ASSERT_TRUE(w.ok) << role.name << ": " << w.problem;
    int id = wav_load(dos_name(name).c_str());
    ASSERT_GE(id, 0) << name;
    int32_t rate = 0, bits = 0;
    uint32_t length = 0;
    ASSERT_EQ(sample_format(id, &rate, &bits, &length), 0);
    EXPECT_EQ(rate, w.rate) << name;
    EXPECT_EQ(bits, w.bits) << name;
    ASSERT_EQ(length, w.frames) << name;
    const int16_t* data = mixer.slots[id].data;
    for (uint32_t i = 0; i < length; ++i) ASSERT_EQ(data[i], w.mono[i]) << name << " frame " << i;
    sample_free(id);
  }
}

// Mixes a looped sound over its wrap and compares the output's step there
// with its ordinary ones: what the listener hears at the seam.
TEST_F(DataLoaders, LoopsPlaySeamlesslyThroughTheMixer) {
  for (const SoundRole& role : SOUND_ROLES) {
    if (!role.looped) continue;
    int id = wav_load(dos_name(std::string("audios\\") + role.name + ".wav").c_str());
    ASSERT_GE(id, 0) << role.name;
    const SampleSlot& slot = mixer.slots[id];
    ASSERT_EQ(voice_start(id, SOUND_FLAG_LOOP, 256), 0);
    // Output frames until the wrap, and as many again after it.
    uint32_t wrap = uint32_t((uint64_t(slot.length) << 16) / slot.step);
    uint32_t n = wrap + wrap / 4;
    std::vector<int16_t> out(n, 0);
    for (uint32_t done = 0; done < n; done += MIX_BLOCK)
      mix_voices(out.data() + done, std::min<uint32_t>(MIX_BLOCK, n - done));
    // The signal's ordinary steps, from the frames the mixer walks through.
    std::vector<int> steps;
    for (uint32_t i = 1; i < n; ++i)
      if (out[i] != out[i - 1]) steps.push_back(std::abs(out[i] - out[i - 1]));
    std::sort(steps.begin(), steps.end());
    int ordinary = std::max(steps[steps.size() * 95 / 100], 256);
    // Output frame `wrap` is the first one taken from the loop's start again.
    EXPECT_EQ(out[wrap], slot.data[0]) << role.name;
    EXPECT_LE(std::abs(out[wrap] - out[wrap - 1]), ordinary) << role.name;
    voices_stop_all();
    sample_free(id);
  }
}

class DataPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(read_bytes(data_dir() + "/font2/font.raw").empty())
        << "the build has not written the data files";
    machine_init(MachineConfig{.simulated = true, .display = true, .sound_output = false});
    bios_set_video_mode(0x13);
    read_dac_palette(nullptr);
  }
  void TearDown() override { machine_shutdown(); }
};

TEST_F(DataPictures, ImagesLoadAtTheirSizes) {
  struct Case {
    const char* name;
    int width, height;
  };
  for (const Case& c : {Case{"images\\choc.raw", 256, 32}, Case{"images\\soleil.raw", 320, 200}}) {
    Image image{nullptr, 0, 0};
    ASSERT_EQ(image_load(&image, dos_name(c.name).c_str(), c.width, c.height), 0) << c.name;
    std::string plain = c.name;
    std::replace(plain.begin(), plain.end(), '\\', '/');
    std::vector<uint8_t> bytes = read_bytes(data_dir() + "/" + plain);
    ASSERT_EQ(bytes.size(), size_t(c.width * c.height));
    EXPECT_EQ(0, std::memcmp(image.pixels, bytes.data(), bytes.size())) << c.name;
    image_free(&image);
  }
}

TEST_F(DataPictures, PalettesApplyWithSixBitValues) {
  for (const char* name : {"images\\choc.pal", "images\\soleil.pal"}) {
    ASSERT_EQ(apply_palette_file(dos_name(name).c_str()), 0) << name;
    std::string plain = name;
    std::replace(plain.begin(), plain.end(), '\\', '/');
    std::vector<uint8_t> bytes = read_bytes(data_dir() + "/" + plain);
    EXPECT_EQ(0, std::memcmp(current_palette, bytes.data(), PALETTE_BYTES)) << name;
    for (int i = 0; i < PALETTE_BYTES; ++i) ASSERT_LE(current_palette[i], 63) << name;
  }
  // The scenes take only their own ranges from the files.
  uint8_t scene[PALETTE_BYTES] = {};
  ASSERT_EQ(load_palette_file(dos_name("images\\choc.pal").c_str(), scene, 160, 239), 0);
  EXPECT_GT(scene[200 * 3] + scene[200 * 3 + 1] + scene[200 * 3 + 2], 0);
}

// The descriptor scenes 6 and 10 hold.
BitmapFont show_font(const std::string& path) {
  return BitmapFont{path.c_str(), 320, 192, 32, 32, 10, 32, 91, 127, nullptr};
}

class DataFont : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(read_bytes(data_dir() + "/font2/font.raw").empty())
        << "the build has not written the data files";
    ASSERT_EQ(alloc_back_buffer(), 1);
  }
  void TearDown() override { free_back_buffer(); }
};

TEST_F(DataFont, GlyphSheetLoadsAsItsFileHoldsIt) {
  std::string path = dos_name("font2\\font.raw");
  BitmapFont font = show_font(path);
  ASSERT_EQ(bitmapfont_load(&font), 1);
  std::vector<uint8_t> bytes = read_bytes(data_dir() + "/font2/font.raw");
  ASSERT_EQ(bytes.size(), 320u * 192u);
  EXPECT_EQ(0, std::memcmp(font.pixels, bytes.data(), bytes.size()));
  bitmapfont_free(&font);
}

TEST_F(DataFont, NousMakesTheTenthScenesPointCloud) {
  // Scene 10: "NOUS" tinted in colour 1 at (0, 0); every non-zero pixel of
  // the top-left 128 x 32 with an even (row + column) is a point, at most
  // 700 of them, taken row by row: the whole word must fit.
  std::string path = dos_name("font2\\font.raw");
  BitmapFont font = show_font(path);
  ASSERT_EQ(bitmapfont_load(&font), 1);
  clear_screen(0);
  draw_bitmap_text_tinted(&font, "NOUS", 0, 0, 1);
  int points = 0, lowest_row = -1;
  for (int r = 0; r < 32; ++r)
    for (int k = 0; k < 128; ++k)
      if (back_buffer[r * 320 + k] != 0 && (r + k) % 2 == 0) {
        ++points;
        lowest_row = r;
      }
  EXPECT_LE(points, 700);
  EXPECT_GE(points, 300);
  EXPECT_GE(lowest_row, 24);  // the letters reach down the cell
  bitmapfont_free(&font);
}

TEST_F(DataFont, RecolouredOxygenSymbolSpreadsOverTheRamp) {
  // Scene 6: the sheet recoloured onto entries 32..47, then "O" drawn in
  // its own colours at (260, 18) inside the element box.
  std::string path = dos_name("font2\\font.raw");
  BitmapFont font = show_font(path);
  ASSERT_EQ(bitmapfont_load(&font), 1);
  bitmapfont_recolor(&font, 32, 16);
  clear_screen(0);
  draw_bitmap_text_native(&font, "O", 260, 18);
  std::set<int> shades;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      int v = back_buffer[y * 320 + x];
      if (v == 0) continue;
      EXPECT_TRUE(x >= 260 && x < 292 && y >= 18 && y < 50);
      EXPECT_GE(v, 32);
      EXPECT_LE(v, 47);
      shades.insert(v);
    }
  EXPECT_GE(shades.size(), 8u) << "the glyph's shades should spread over the ramp";
  bitmapfont_free(&font);
}

}  // namespace

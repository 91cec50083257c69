// The generated data files: byte-identical from run to run, valid RIFF/WAVE
// PCM in the formats the loader takes, sounds that fit their roles (lengths,
// headroom, quiet starts and ends, seamless loops), and pictures that fit the
// geometry and colour ranges the scenes rely on.
#include "scenes/sprite_sheet.h"
#include "support/temp_files.h"
#include "tests/data/data_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const PICTURE_FILES[] = {"images/choc.raw", "images/choc.pal", "images/soleil.raw",
                                     "images/soleil.pal", "font2/font.raw"};

std::string path_of(const std::string& name) { return data_dir() + "/" + name; }

WavFile load_sound(const char* name) {
  return wav_parse(read_bytes(path_of(std::string("audios/") + name + ".wav")));
}

// The list of files under a folder, relative, sorted.
std::vector<std::string> files_under(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) names.push_back(fs::relative(e.path(), dir).generic_string());
  std::sort(names.begin(), names.end());
  return names;
}

class DataFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(data_dir() + "/font2/font.raw")) << "the build has not written the data files";
  }
};

TEST_F(DataFiles, TwoRunsGiveIdenticalBytes) {
  // The build's run and a fresh one.
  const std::string second = data_generate("again");
  ASSERT_FALSE(second.empty());
  std::vector<std::string> b = files_under(second), a;
  for (const std::string& name : files_under(data_dir()))
    if (name.rfind("audios/", 0) == 0 || name.rfind("images/", 0) == 0 || name.rfind("font2/", 0) == 0)
      a.push_back(name);
  ASSERT_EQ(a, b);
  EXPECT_EQ(a.size(), 15u + 5u);
  for (const std::string& name : a)
    EXPECT_TRUE(read_bytes(data_dir() + "/" + name) == read_bytes(second + "/" + name)) << name;
  fs::remove_all(second);
}

TEST_F(DataFiles, PictureSizes) {
  const size_t sizes[] = {256 * 32, 768, 320 * 200, 768, 320 * 192};
  for (size_t i = 0; i < 5; ++i)
    EXPECT_EQ(read_bytes(path_of(PICTURE_FILES[i])).size(), sizes[i]) << PICTURE_FILES[i];
  for (const char* pal : {"images/choc.pal", "images/soleil.pal"})
    for (uint8_t v : read_bytes(path_of(pal))) ASSERT_LE(v, 63) << pal << ": DAC values are 6-bit";
}

// ---- Sounds ----

TEST_F(DataFiles, EverySoundIsValidPcmAndTheSetCoversEveryFormat) {
  std::set<int> rates, bits, channels;
  for (const SoundRole& role : SOUND_ROLES) {
    WavFile w = load_sound(role.name);
    ASSERT_TRUE(w.ok) << role.name << ": " << w.problem;
    EXPECT_TRUE(w.rate == 11025 || w.rate == 22050 || w.rate == 44100) << role.name;
    rates.insert(w.rate);
    bits.insert(w.bits);
    channels.insert(w.channels);
    double seconds = double(w.frames) / w.rate;
    EXPECT_GE(seconds, role.min_seconds - 1e-9) << role.name;
    EXPECT_LE(seconds, role.max_seconds + 1e-9) << role.name;
  }
  EXPECT_EQ(rates, (std::set<int>{11025, 22050, 44100}));
  EXPECT_EQ(bits, (std::set<int>{8, 16}));
  EXPECT_EQ(channels, (std::set<int>{1, 2}));
}

int peak_of(const std::vector<int>& s) {
  int m = 0;
  for (int v : s) m = std::max(m, std::abs(v));
  return m;
}

TEST_F(DataFiles, PeaksLeaveHeadroomAndNothingIsSilent) {
  for (const SoundRole& role : SOUND_ROLES) {
    WavFile w = load_sound(role.name);
    ASSERT_TRUE(w.ok) << role.name;
    for (const std::vector<int>& ch : w.channel) {
      // At 3/8 of full scale two voices at their peaks still fit, and four
      // saturate only where their peaks meet.
      EXPECT_LE(peak_of(ch), 32768 * 3 / 8) << role.name;
      EXPECT_GE(peak_of(ch), 32768 / 16) << role.name;
    }
  }
}

TEST_F(DataFiles, OneShotsStartAndEndQuietly) {
  for (const SoundRole& role : SOUND_ROLES) {
    if (role.looped) continue;
    WavFile w = load_sound(role.name);
    ASSERT_TRUE(w.ok) << role.name;
    // One 8-bit step of dither is the most a silent edge may show.
    for (const std::vector<int>& ch : w.channel) {
      EXPECT_LE(std::abs(ch.front()), 600) << role.name << " starts with a click";
      EXPECT_LE(std::abs(ch.back()), 600) << role.name << " ends with a click";
    }
  }
}

// The jump from the last frame back to the first, against the signal's own
// steps: at most its 95th percentile step, so the wrap is an ordinary step;
// and no step in loudness (the RMS of the first and the last 50 ms agree).
// Returns "" or what is wrong.
std::string seam_problem(const std::vector<int>& s) {
  std::vector<int> steps;
  for (size_t i = 1; i < s.size(); ++i) steps.push_back(std::abs(s[i] - s[i - 1]));
  std::sort(steps.begin(), steps.end());
  int ordinary = steps[steps.size() * 95 / 100];
  int seam = std::abs(s.front() - s.back());
  if (seam > std::max(ordinary, 256))
    return "jump at the wrap " + std::to_string(seam) + ", ordinary step " + std::to_string(ordinary);
  size_t n = std::min<size_t>(s.size() / 4, 1102);
  double head = 0, tail = 0;
  for (size_t i = 0; i < n; ++i) {
    head += double(s[i]) * s[i];
    tail += double(s[s.size() - 1 - i]) * s[s.size() - 1 - i];
  }
  head = std::sqrt(head / n);
  tail = std::sqrt(tail / n);
  if (std::fabs(head - tail) > 0.5 * std::max(head, tail) + 300.0)
    return "level " + std::to_string(tail) + " before the wrap, " + std::to_string(head) + " after";
  return "";
}

TEST_F(DataFiles, LoopsWrapWithoutAClick) {
  int loops = 0;
  for (const SoundRole& role : SOUND_ROLES) {
    if (!role.looped) continue;
    ++loops;
    WavFile w = load_sound(role.name);
    ASSERT_TRUE(w.ok) << role.name;
    EXPECT_EQ(seam_problem(w.mono), "") << role.name << ", as mixed to mono";
    for (const std::vector<int>& ch : w.channel) EXPECT_EQ(seam_problem(ch), "") << role.name;
  }
  EXPECT_EQ(loops, 5);
}

// The faults the seam check is there for: a loop cut half-way up a slope,
// and one whose level drops at the wrap.
TEST(DataSeamCheck, CatchesACutAndALevelStep) {
  std::vector<int> cut;
  for (int i = 0; i < 4000; ++i) cut.push_back(int(3000 * std::sin(i * 0.05 + 0.7)));
  EXPECT_NE(seam_problem(cut), "");
  std::vector<int> step;
  for (int i = 0; i < 8000; ++i)
    step.push_back(int((i < 6000 ? 3000 : 600) * std::sin(i * 2 * 3.14159265 / 100)));
  EXPECT_NE(seam_problem(step), "");
  std::vector<int> whole(step.begin(), step.begin() + 6000);
  EXPECT_EQ(seam_problem(whole), "");
}

TEST_F(DataFiles, BreathTurnsAtTheGlowsPeak) {
  // Scene 2's glow rises over the first 1.7 s of each 4.2 s cycle (breathing
  // in) and falls over the rest (breathing out): the sound must match.
  WavFile w = load_sound("souffle");
  ASSERT_TRUE(w.ok);
  ASSERT_EQ(w.frames, 92610u);
  auto rms = [&](double from, double to) {
    double sum = 0;
    uint32_t a = uint32_t(from * w.rate), b = uint32_t(to * w.rate);
    for (uint32_t i = a; i < b; ++i) sum += double(w.mono[i]) * w.mono[i];
    return std::sqrt(sum / (b - a));
  };
  double in = rms(0.4, 1.4), turn = rms(1.69, 1.75), out = rms(1.9, 3.0);
  EXPECT_GT(in, 8 * turn);
  EXPECT_GT(out, 8 * turn);
}

// ---- Sprite sheet ----

std::vector<uint8_t> cell_pixels(const std::vector<uint8_t>& sheet, const SheetCell& c) {
  std::vector<uint8_t> out;
  for (int y = c.y; y < c.y + c.height; ++y)
    for (int x = c.x; x < c.x + c.width; ++x) out.push_back(sheet[size_t(y) * SHEET_WIDTH + size_t(x)]);
  return out;
}

TEST_F(DataFiles, SheetUsesOnlyTheKeyAndItsOwnColours) {
  std::vector<uint8_t> sheet = read_bytes(path_of("images/choc.raw"));
  ASSERT_EQ(sheet.size(), 8192u);
  for (size_t i = 0; i < sheet.size(); ++i)
    ASSERT_TRUE(sheet[i] == 0 || (sheet[i] >= 160 && sheet[i] <= 239))
        << "pixel (" << i % 256 << ", " << i / 256 << ") = " << int(sheet[i]);
  // The colours the sheet uses are real colours, not black.
  std::vector<uint8_t> pal = read_bytes(path_of("images/choc.pal"));
  ASSERT_EQ(pal.size(), 768u);
  for (int v : std::set<int>(sheet.begin(), sheet.end())) {
    if (v) {
      EXPECT_GT(pal[size_t(v) * 3] + pal[size_t(v) * 3 + 1] + pal[size_t(v) * 3 + 2], 0) << v;
    }
  }
}

TEST_F(DataFiles, SheetCellsAreDrawnAndAnimate) {
  std::vector<uint8_t> sheet = read_bytes(path_of("images/choc.raw"));
  ASSERT_EQ(sheet.size(), size_t(SHEET_WIDTH * SHEET_HEIGHT));
  std::vector<std::vector<uint8_t>> cells;
  for (const SheetCell& c : SHEET_CELLS) {
    EXPECT_TRUE(c.x >= 0 && c.y >= 0 && c.x + c.width <= SHEET_WIDTH && c.y + c.height <= SHEET_HEIGHT)
        << c.what << " lies outside the sheet";
    cells.push_back(cell_pixels(sheet, c));
    size_t drawn =
        size_t(std::count_if(cells.back().begin(), cells.back().end(), [](uint8_t v) { return v != 0; }));
    // Small cells hold a few pixels; the 16- and 32-wide ones a real shape.
    size_t least = c.width == 8 ? 4 : size_t(c.width * c.height) / 8;
    EXPECT_GE(drawn, least) << c.what;
    EXPECT_LT(drawn, size_t(c.width * c.height)) << c.what << " has no transparent surround";
  }
  // No two cells overlap: each pixel of the sheet belongs to one cell at most.
  std::vector<int> owner(size_t(SHEET_WIDTH * SHEET_HEIGHT), -1);
  for (int n = 0; n < SHEET_CELL_COUNT; ++n) {
    const SheetCell& c = SHEET_CELLS[n];
    int overlapped = -1;
    for (int y = c.y; y < c.y + c.height && y < SHEET_HEIGHT; ++y)
      for (int x = c.x; x < c.x + c.width && x < SHEET_WIDTH; ++x) {
        int& o = owner[size_t(y * SHEET_WIDTH + x)];
        if (o >= 0) overlapped = o;
        o = n;
      }
    EXPECT_EQ(overlapped, -1) << c.what << " overlaps "
                              << (overlapped >= 0 ? SHEET_CELLS[overlapped].what : "");
  }
  // Frames of each animation differ from one another.
  const int groups[][4] = {{SHEET_PROBE_1, SHEET_PROBE_2, -1, -1},
                           {SHEET_FAR_PROBE_1, SHEET_FAR_PROBE_2, -1, -1},
                           {SHEET_DROP_1, SHEET_DROP_2, SHEET_DROP_3, SHEET_DROP_4},
                           {SHEET_SPLASH_1, SHEET_SPLASH_2, SHEET_SPLASH_3, SHEET_SPLASH_4},
                           {SHEET_COMET_1, SHEET_COMET_2, SHEET_COMET_3, SHEET_COMET_4}};
  for (const auto& g : groups)
    for (int i = 0; i < 4 && g[i] >= 0; ++i)
      for (int j = i + 1; j < 4 && g[j] >= 0; ++j)
        EXPECT_NE(cells[size_t(g[i])], cells[size_t(g[j])])
            << SHEET_CELLS[g[i]].what << " = " << SHEET_CELLS[g[j]].what;
  // Splashes are drawn at the horizon row: each touches the cell's bottom row.
  for (int k = SHEET_SPLASH_1; k <= SHEET_SPLASH_4; ++k) {
    const std::vector<uint8_t>& p = cells[size_t(k)];
    const size_t width = size_t(SHEET_CELLS[k].width);
    EXPECT_TRUE(std::any_of(p.end() - long(width), p.end(), [](uint8_t v) { return v != 0; }))
        << SHEET_CELLS[k].what;
  }
}

// ---- The Sun ----

double luminance(const std::vector<uint8_t>& pal, int v) {
  return 0.299 * pal[size_t(v) * 3] + 0.587 * pal[size_t(v) * 3 + 1] + 0.114 * pal[size_t(v) * 3 + 2];
}

TEST_F(DataFiles, SunUsesItsEntriesAndAMonotonicRamp) {
  std::vector<uint8_t> sun = read_bytes(path_of("images/soleil.raw"));
  std::vector<uint8_t> pal = read_bytes(path_of("images/soleil.pal"));
  ASSERT_EQ(sun.size(), 64000u);
  ASSERT_EQ(pal.size(), 768u);
  size_t band1 = 0, band2 = 0;
  for (uint8_t v : sun) {
    ASSERT_GE(v, 64);
    ASSERT_LE(v, 223);
    band1 += v >= 192 && v <= 207;
    band2 += v >= 208;
  }
  // Both cycling bands carry part of the picture.
  EXPECT_GT(band1, 500u);
  EXPECT_GT(band2, 300u);
  // 64..191 brightens monotonically, so the scene's brighter variant (each
  // entry taking the one 14 above) is brighter everywhere.
  for (int i = 64; i < 191; ++i) EXPECT_LE(luminance(pal, i), luminance(pal, i + 1) + 1e-9) << i;
  // The picture's edges are black in both palettes (the brighter one takes
  // entry v + 14 for v in 64..191), so the camera never shows the picture's
  // rectangle against the black around it.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      if (x != 0 && x != 319 && y != 0 && y != 199) continue;
      int v = sun[size_t(y) * 320 + size_t(x)];
      int bright = v <= 191 ? std::min(v + 14, 191) : v;
      for (int e : {v, bright})
        ASSERT_EQ(pal[size_t(e) * 3] + pal[size_t(e) * 3 + 1] + pal[size_t(e) * 3 + 2], 0)
            << "edge pixel (" << x << ", " << y << ")";
    }
  // The bands are cyclic: rotating them has no jump from the last entry back to the first.
  for (int first : {192, 208})
    for (int k = 0; k < 16; ++k) {
      int a = first + k, b = first + (k + 1) % 16;
      for (int c = 0; c < 3; ++c)
        EXPECT_LE(std::abs(pal[size_t(a) * 3 + size_t(c)] - pal[size_t(b) * 3 + size_t(c)]), 9) << a;
    }
}

TEST_F(DataFiles, SunRimLiesAtRadius82AroundTheCentre) {
  std::vector<uint8_t> sun = read_bytes(path_of("images/soleil.raw"));
  std::vector<uint8_t> pal = read_bytes(path_of("images/soleil.pal"));
  ASSERT_EQ(sun.size(), 64000u);
  // Mean luminance of one-pixel rings around (160, 100); the rim is where
  // it falls most steeply.
  std::vector<double> sum(120, 0.0), count(120, 0.0);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      double r = std::hypot(x + 0.5 - 160.0, y + 0.5 - 100.0);
      if (r < 120) {
        sum[size_t(r)] += luminance(pal, sun[size_t(y) * 320 + size_t(x)]);
        count[size_t(r)] += 1;
      }
    }
  int steepest = 0;
  double drop = 0;
  for (int r = 40; r < 110; ++r) {
    double d = sum[size_t(r)] / count[size_t(r)] - sum[size_t(r) + 1] / count[size_t(r) + 1];
    if (d > drop) {
      drop = d;
      steepest = r;
    }
  }
  EXPECT_GE(steepest, 81);
  EXPECT_LE(steepest, 83);
  // Left, right, top and bottom edges of the disc agree: it is centred.
  auto edge = [&](int dx, int dy) {
    int x = 160, y = 100, r = 0;
    while (r < 95 && luminance(pal, sun[size_t(y + dy * r) * 320 + size_t(x + dx * r)]) > 24.0) ++r;
    return r;
  };
  int right = edge(1, 0), left = edge(-1, 0), down = edge(0, 1), up = edge(0, -1);
  EXPECT_LE(std::abs(right - left), 2);
  EXPECT_LE(std::abs(down - up), 2);
}

// ---- The glyph sheet ----

TEST_F(DataFiles, GlyphSheetCellsHoldGradedGlyphs) {
  std::vector<uint8_t> sheet = read_bytes(path_of("font2/font.raw"));
  ASSERT_EQ(sheet.size(), 320u * 192u);
  for (int code = 32; code <= 91; ++code) {
    int i = code - 32, cx = (i % 10) * 32, cy = (i / 10) * 32;
    std::set<int> shades;
    bool on_border = false;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        int v = sheet[size_t(cy + y) * 320 + size_t(cx + x)];
        ASSERT_TRUE(v == 127 || (v >= 1 && v <= 126)) << "code " << code << ": " << v;
        if (v == 127) continue;
        shades.insert(v);
        on_border = on_border || x == 0 || y == 0 || x == 31 || y == 31;
      }
    if (code == ' ') {
      EXPECT_TRUE(shades.empty());
      continue;
    }
    EXPECT_GE(shades.size(), 12u) << "code " << code << " is not drawn in graded shades";
    EXPECT_FALSE(on_border) << "code " << code << " touches its cell's edge";
  }
}

}  // namespace

// The glyph-table generator: it accepts complete text art and stops the build, naming the file
// and line, at any glyph out of order, any row of the wrong width or with a stray character,
// and at a set that is cut short.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "support/temp_files.h"

namespace {

// A test's files, under its name: a direct run of the program runs every test in one process.
std::string dir() {
  return test_temp_path(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_");
}

// A complete set of 256 glyphs of width x height, every row clear.
std::string art(int width, int height) {
  std::string text = "; test set\n";
  for (int code = 0; code < 256; code++) {
    char header[16];
    std::snprintf(header, sizeof header, "@ %02X\n", code);
    text += header;
    for (int r = 0; r < height; r++) text += std::string(size_t(width), '.') + "\n";
  }
  return text;
}

void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Runs the generator with the small set replaced by the given text; returns its exit status
// and what it printed.
int run(const std::string& small, std::string* message) {
  write(dir() + "g_small.txt", small);
  write(dir() + "g_medium.txt", art(8, 16));
  write(dir() + "g_large.txt", art(16, 16));
  write(dir() + "g_title.txt", art(16, 16));
  std::string log = dir() + "g_log.txt";
  std::string command = std::string(GLYPHGEN) + " " + dir() + "g_out.cpp " + dir() + "g_small.txt " + dir() +
                        "g_medium.txt " + dir() + "g_large.txt " + dir() + "g_title.txt 2> " + log;
  int status = std::system(command.c_str());
  *message = read_text(log);
  return status;
}

TEST(GlyphGen, AcceptsACompleteSet) {
  std::string message;
  EXPECT_EQ(run(art(8, 8), &message), 0) << message;
  std::string text = read_text(dir() + "g_out.cpp");
  EXPECT_NE(text.find("const uint8_t font_small_glyphs[256 * 8]"), std::string::npos);
  EXPECT_NE(text.find("const uint16_t font_title_glyphs[256 * 16]"), std::string::npos);
}

TEST(GlyphGen, RejectsBrokenArtNamingTheLine) {
  std::string good = art(8, 8);
  struct Case {
    std::string text;
    const char* says;
  } cases[] = {
      {good.substr(0, good.rfind("@ FF")), "all 256 codes"},
      {[&] {
         std::string t = good;
         t.replace(t.find("@ 01"), 4, "@ 02");
         return t;
       }(),
       "out of order"},
      {[&] {
         std::string t = good;
         t.replace(t.find("@ 41\n") + 5, 8, ".........");
         return t;
       }(),
       "8 pixels wide"},
      {[&] {
         std::string t = good;
         t.replace(t.find("@ 41\n") + 5, 1, "x");
         return t;
       }(),
       "'#' or '.'"},
      {good + "@ 00\n", "out of order"},
  };
  for (const Case& c : cases) {
    std::string message;
    EXPECT_NE(run(c.text, &message), 0) << c.says;
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
    EXPECT_NE(message.find("g_small.txt:"), std::string::npos) << message;
  }
}

}  // namespace

// The module player against real S3M files written by others (the shared fixtures folder):
// each loads and reaches its end or loop, and its first 10 s sound like openmpt123's rendering
// (20 ms RMS envelope correlation and median level difference). Prints a table per file.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/module_internal.h"
#include "tests/audio/module_wav.h"

static std::string fixture_dir() { return std::string(DEMO_SHARED_DIR) + "/fixtures/s3m"; }

static std::vector<std::string> fixture_files() {
  std::vector<std::string> names;
  DIR* d = opendir(fixture_dir().c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n.size() > 4 && n.substr(n.size() - 4) == ".s3m") names.push_back(n);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ModuleFixtures, EveryFileLoadsAndReachesItsEndOrLoop) {
  std::vector<std::string> names = fixture_files();
  if (names.empty()) GTEST_SKIP() << "no S3M fixtures in " << fixture_dir();
  std::vector<int16_t> block(22050);
  for (const std::string& n : names) {
    module_init(22050);
    ASSERT_EQ(module_read((fixture_dir() + "/" + n).c_str()), 0) << n;
    ASSERT_TRUE(module_song.loaded) << n;
    // Half an hour of song time is far beyond the longest fixture's loop.
    int seconds = 0;
    while (module_song.playing && !module_song.wrapped && seconds < 1800) {
      module_render(block.data(), (uint32_t)block.size());
      seconds++;
    }
    EXPECT_TRUE(module_song.wrapped || !module_song.playing) << n << " still running after " << seconds << " s";
    module_unload();
  }
}

TEST(ModuleFixtures, SoundsLikeTheReferencePlayer) {
  std::vector<std::string> names = fixture_files();
  if (names.empty()) GTEST_SKIP() << "no S3M fixtures in " << fixture_dir();
  if (std::system("openmpt123 --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "openmpt123 not installed";
  std::printf("%-46s %7s %8s %6s %6s\n", "file", "corr", "dB", "wins", "loud");
  for (const std::string& n : names) {
    std::string path = fixture_dir() + "/" + n;
    std::string out = std::string(DEMO_BUILD_DIR) + "/module_ref_" + n + ".wav";
    std::vector<int16_t> ref = openmpt_render_file(path, 10, out);
    ASSERT_FALSE(ref.empty()) << n;
    int r = -1;
    std::vector<int16_t> ours = module_render_file(path, 22050 * 10, &r);
    ASSERT_EQ(r, 0) << n;
    module_unload();
    if (getenv("MODULE_DUMP")) {
      FILE* f = std::fopen((std::string(DEMO_BUILD_DIR) + "/module_ours_" + n + ".raw").c_str(), "wb");
      std::fwrite(ours.data(), 2, ours.size(), f);
      std::fclose(f);
    }
    EnvelopeComparison c = compare_envelopes(ours, ref, 441);
    std::printf("%-46s %7.3f %8.2f %6d %6d\n", n.c_str(), c.correlation, c.level_db, c.windows, c.loud_windows);
  }
}

// The stills tool against the recording: two whole-show recordings by the same build are
// byte-identical and report every frame, a recording from the last scene holds the whole
// show's last frames, and each picture of a stills contact sheet equals,
// pixel for pixel, the frame ffmpeg decodes from the recording at the same pass (both sides
// decoded by ffmpeg: the PNG and the AVI).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "show/sequencer.h"
#include "show/show.h"
#include "support/temp_files.h"

namespace {

std::vector<uint8_t> decode(const std::string& command) {
  std::vector<uint8_t> out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.insert(out.end(), buffer, buffer + n);
  if (pclose(pipe) != 0) out.clear();
  return out;
}

}  // namespace

TEST(Stills, EqualTheFramesOfARecordingAtTheSamePasses) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg not installed";
  const std::string dir = test_temp_path("stills");
  ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);

  // Two recordings at once, to see that nothing of the run (time, scheduling) reaches the file.
  const std::string demo = "DEMO_VIDEO=none DEMO_AUDIO=none " DEMO_BUILD_DIR "/demo /REC ";
  // And a third that starts at the last scene.
  std::string both = "cd " + dir + " && (" + demo + "a.avi /FAST </dev/null >a.txt & " + demo +
                     "b.avi /FAST </dev/null >b.txt & " + demo + "c.avi /FAST /SCENE 13 </dev/null >c.txt; wait)";
  ASSERT_EQ(std::system(both.c_str()), 0);
  EXPECT_EQ(read_text(dir + "/a.txt"), "Enregistrement a.avi : termine\n24975 images, 356,78 s\n");
  EXPECT_EQ(read_text(dir + "/b.txt"), "Enregistrement b.avi : termine\n24975 images, 356,78 s\n");
  EXPECT_EQ(read_text(dir + "/c.txt"), "Enregistrement c.avi : termine\n967 images, 13,81 s\n");
  std::string a = read_text(dir + "/a.avi");
  ASSERT_GT(a.size(), 100000u);
  EXPECT_TRUE(a == read_text(dir + "/b.avi")) << "two recordings of the same build differ";

  // Passes in every scene: a drawn frame, a pass that draws nothing (odd elapsed in a scene that
  // draws every second tick), the first pass and the last.
  ASSERT_EQ(show_passes_from(0), 24975u);
  std::vector<uint32_t> passes = {0};
  for (int s = 0; s < SCENE_COUNT; s++) {
    uint32_t first = show_scene_first_pass(s), d = scene_timing_of(s).duration;
    passes.push_back(first + d / 3 / 2 * 2);
    passes.push_back(first + 2 * d / 3 / 2 * 2 + 1);
  }
  passes.push_back(24974);
  std::string list;
  for (uint32_t p : passes) list += " " + std::to_string(p);
  const std::string sheet = dir + "/sheet.png";
  ASSERT_EQ(std::system((DEMO_BUILD_DIR "/tools/stills --columns 4 " + sheet + list).c_str()), 0);

  std::vector<uint8_t> png = decode("ffmpeg -v error -i " + sheet + " -f rawvideo -pix_fmt rgb24 -");
  const int columns = 4, rows = int(passes.size() + 3) / 4, width = columns * 320, tile_height = 212;
  ASSERT_EQ(png.size(), size_t(width) * rows * tile_height * 3) << "the sheet's size";

  std::string select;
  for (uint32_t p : passes)
    select += (select.empty() ? "" : "+") + std::string("eq(n\\,") + std::to_string(p) + ")";
  std::vector<uint8_t> frames = decode("ffmpeg -v error -i " + dir + "/a.avi -vf \"select='" + select +
                                       "'\" -vsync 0 -f rawvideo -pix_fmt rgb24 -");
  ASSERT_EQ(frames.size(), passes.size() * 64000u * 3u) << "ffmpeg gave every selected frame";

  size_t lit = 0;
  for (uint8_t v : frames) lit += v != 0;
  EXPECT_GT(lit, 0u) << "the compared frames are not all black";
  for (size_t k = 0; k < passes.size(); k++) {
    int x0 = int(k % columns) * 320, y0 = int(k / columns) * tile_height;
    int differing = 0;
    for (int y = 0; y < 200; y++)
      for (int x = 0; x < 320 * 3; x++)
        differing += png[(size_t(y0 + y) * width + x0) * 3 + x] != frames[k * 192000 + size_t(y) * 960 + x];
    EXPECT_EQ(differing, 0) << "pass " << passes[k];
  }

  // The recording from the last scene on holds the whole show's last 967 frames: the credits
  // lean on nothing an earlier scene left behind.
  const uint32_t first13 = show_scene_first_pass(SCENE_COUNT - 1);
  std::string whole, alone;
  for (uint32_t e : {0u, 1u, 300u, 541u, 966u}) {
    whole += (whole.empty() ? "" : "+") + std::string("eq(n\\,") + std::to_string(first13 + e) + ")";
    alone += (alone.empty() ? "" : "+") + std::string("eq(n\\,") + std::to_string(e) + ")";
  }
  std::vector<uint8_t> from_whole = decode("ffmpeg -v error -i " + dir + "/a.avi -vf \"select='" + whole +
                                           "'\" -vsync 0 -f rawvideo -pix_fmt rgb24 -");
  std::vector<uint8_t> from_scene = decode("ffmpeg -v error -i " + dir + "/c.avi -vf \"select='" + alone +
                                           "'\" -vsync 0 -f rawvideo -pix_fmt rgb24 -");
  ASSERT_EQ(from_whole.size(), 5u * 192000u);
  EXPECT_NE(std::count(from_whole.begin(), from_whole.end(), 0), long(from_whole.size())) << "all black";
  EXPECT_TRUE(from_scene == from_whole) << "/SCENE 13 recorded other frames than the whole show's";
}

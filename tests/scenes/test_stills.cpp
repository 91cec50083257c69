// The stills tool against the recording: two whole-show recordings by the same build are
// byte-identical and report every frame, a recording from the last scene holds the whole
// show's last frames, and each picture of a stills contact sheet equals,
// pixel for pixel, the frame ffmpeg decodes from the recording at the same pass (both sides
// decoded by ffmpeg: the PNG and the AVI). And the tool's command line: the sheet written from
// the caller's folder, its options anywhere, a scene's moment and its pass giving one picture,
// the scenes' own stills.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "show/show.h"
#include "show/show_main.h"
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

// The two lines a finished recording of that many frames prints.
std::string report(const std::string& file, uint32_t frames) {
  char line[64];
  format_frame_report(frames, line, sizeof line);
  return "Enregistrement " + file + " : termine\n" + line;
}

// The stills tool run in a folder; its exit code.
int stills(const std::string& folder, const std::string& arguments) {
  std::string command = "cd '" + folder + "' && " DEMO_BUILD_DIR "/tools/stills " + arguments;
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A PNG's width and height as ffmpeg reads them; 0 x 0 when it cannot.
std::pair<int, int> png_size(const std::string& path) {
  std::vector<uint8_t> text = decode(
      "ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 '" + path + "'");
  int w = 0, h = 0;
  if (std::sscanf(std::string(text.begin(), text.end()).c_str(), "%d,%d", &w, &h) != 2) return {0, 0};
  return {w, h};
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
                     "b.avi /FAST </dev/null >b.txt & " + demo +
                     "c.avi /FAST /SCENE 13 </dev/null >c.txt; wait)";
  ASSERT_EQ(std::system(both.c_str()), 0);
  EXPECT_EQ(read_text(dir + "/a.txt"), report("a.avi", show_passes_from(0)));
  EXPECT_EQ(read_text(dir + "/b.txt"), report("b.avi", show_passes_from(0)));
  EXPECT_EQ(read_text(dir + "/c.txt"), report("c.avi", show_passes_from(SCENE_COUNT - 1)));
  std::string a = read_text(dir + "/a.avi");
  ASSERT_GT(a.size(), 100000u);
  EXPECT_TRUE(a == read_text(dir + "/b.avi")) << "two recordings of the same build differ";

  // Passes in every scene: a drawn frame, a pass that draws nothing (odd elapsed in a scene that
  // draws every second tick), the first pass and the last.
  std::vector<uint32_t> passes = {0};
  for (int s = 0; s < SCENE_COUNT; s++) {
    uint32_t first = show_scene_first_pass(s), d = scene_order[s]->timing.duration;
    passes.push_back(first + d / 3 / 2 * 2);
    passes.push_back(first + 2 * d / 3 / 2 * 2 + 1);
  }
  passes.push_back(show_passes_from(0) - 1);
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

  // The recording from the last scene on holds the whole show's last frames: the credits lean
  // on nothing an earlier scene left behind.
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

// The sheet goes where the caller said, from the caller's folder (the tool runs the show in its
// data folder), and --columns is an option wherever it stands. A scene's moment (S:E) is the
// pass at which the show reaches it, so the two name one picture and one label.
TEST(Stills, WritesFromTheCallersFolderWithOptionsAnywhere) {
  if (std::system("command -v ffprobe >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffprobe not installed";
  const std::string dir = test_temp_path("stills_args");
  ASSERT_EQ(std::system(("mkdir -p '" + dir + "/sub'").c_str()), 0);
  const uint32_t credits_100 = show_scene_first_pass(SCENE_COUNT - 1) + 100;
  const std::string last = std::to_string(SCENE_COUNT);
  ASSERT_EQ(stills(dir, "sub/by_scene.png 1:530 --columns 1 " + last + ":100"), 0);
  EXPECT_EQ(png_size(dir + "/sub/by_scene.png"), std::make_pair(320, 2 * 212)) << "one column of two";
  ASSERT_EQ(stills(dir, "--columns 1 by_pass.png " + std::to_string(show_scene_first_pass(0) + 530) + " " +
                            std::to_string(credits_100)),
            0);
  const std::string by_scene = read_text(dir + "/sub/by_scene.png");
  EXPECT_FALSE(by_scene.empty());
  EXPECT_TRUE(by_scene == read_text(dir + "/by_pass.png")) << "S:E and its pass gave other pictures";
  EXPECT_EQ(stills(dir, "x.png 1:530 --rows 2"), 2) << "an unknown option";
  EXPECT_EQ(
      stills(dir, "x.png " + last + ":" + std::to_string(scene_order[SCENE_COUNT - 1]->timing.duration + 1)),
      2)
      << "a moment after the scene's end";
}

// --scene-stills is the stills every scene's definition names, in the show's order.
TEST(Stills, SceneStillsAreTheDefinitionsOwn) {
  const std::string dir = test_temp_path("stills_scenes");
  ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
  std::string listed;
  for (int s = 0; s < SCENE_COUNT; s++)
    for (int k = 0; k < scene_order[s]->still_count; k++)
      listed += " " + std::to_string(s + 1) + ":" + std::to_string(scene_order[s]->stills[k]);
  ASSERT_EQ(stills(dir, "own.png --scene-stills"), 0);
  ASSERT_EQ(stills(dir, "listed.png" + listed), 0);
  const std::string own = read_text(dir + "/own.png");
  EXPECT_GT(own.size(), 100000u);
  EXPECT_TRUE(own == read_text(dir + "/listed.png"));
}

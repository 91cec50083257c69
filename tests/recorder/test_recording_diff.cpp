// The recording comparison (tools/compare_recordings.sh over tools/recording_diff) on real
// recordings: two made alike compare equal; two whose /FADE differs differ exactly from the
// pass the longer fade starts, in their chunks and in their pictures and sound as ffmpeg
// decodes them; and the scenes it names for recordings that begin at a later scene, the scene
// taken from the file's length or given, and said.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "show/show.h"
#include "support/temp_files.h"
#include "tests/recorder/recorder_test_util.h"

using namespace rectest;

namespace {

// Records with the given option words (after /REC path /FAST) into path; true when the
// program succeeded.
bool record_with(const std::string& path, const std::string& words) {
  std::string command = "cd '" + test_temp_path("") +
                        "' && DEMO_VIDEO=none DEMO_AUDIO=none timeout 60 " DEMO_BUILD_DIR "/demo /REC '" +
                        path + "' /FAST " + words + " </dev/null >/dev/null";
  int status = std::system(command.c_str());
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Records 4 s (280 passes) with the given fade into path.
bool record(const std::string& path, const char* fade) {
  return record_with(path, std::string("/TIME 0:04 /FADE ") + fade);
}

// The comparison's report and exit code; `options` go before the files.
std::string compare(const std::string& a, const std::string& b, int* code, const std::string& options = "") {
  std::string command = "sh " DEMO_SOURCE_DIR "/tools/compare_recordings.sh " + options + " '" + a + "' '" +
                        b + "' " DEMO_BUILD_DIR;
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  int status = pclose(pipe);
  *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

}  // namespace

TEST(RecordingDiff, SameRecordingsAndAFadeThatDiffers) {
  const std::string one = test_temp_path("diff_one.avi"), same = test_temp_path("diff_same.avi"),
                    longer = test_temp_path("diff_longer_fade.avi");
  ASSERT_TRUE(record(one, "0:01"));
  ASSERT_TRUE(record(same, "0:01"));
  ASSERT_TRUE(record(longer, "0:02"));

  int code = -1;
  std::string report = compare(one, same, &code);
  EXPECT_EQ(code, 0) << report;
  EXPECT_EQ(
      report,
      "first scene: 1 (280 frames: no recording from a scene to the end has that length; --scene N says "
      "where it began)\n"
      "headers: the same\n"
      "video chunks: 0 of 280 passes differ (280 and 280 in the files)\n"
      "audio chunks: 0 of 280 passes differ (280 and 280 in the files)\n"
      "decoded pictures: 0 of 280 passes differ (280 and 280 in the files)\n"
      "decoded sound: 0 of 280 passes differ (280 and 280 in the files)\n");

  // The two-second fade starts at pass 140, the one-second fade at 210: from 140 on the level
  // of picture and sound differs; the last pass is black in both, its sound is not.
  report = compare(one, longer, &code);
  EXPECT_EQ(code, 1) << report;
  for (const char* line :
       {"video chunks: 140 of 280 passes differ",
        "  passes 140..279 (scene 1 +140 .. scene 1 +279): 140 of them",
        "audio chunks: 140 of 280 passes differ", "decoded sound: 140 of 280 passes differ",
        "decoded pictures: 139 of 280 passes differ",
        "  passes 140..278 (scene 1 +140 .. scene 1 +278): 139 of them"})
    EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
  for (const std::string& f : {one, same, longer}) std::remove(f.c_str());
}

// A recording from the last scene to the end (/SCENE with no /TIME) is known by its length: a
// changed sound chunk is named at the credits' own elapsed ticks. A time-limited recording
// from there is not, and --scene says where it began.
TEST(RecordingDiff, NamesTheScenesOfARecordingThatBeginsLater) {
  const int last = SCENE_COUNT - 1;
  const std::string scene = std::to_string(SCENE_COUNT);
  const std::string whole = test_temp_path("diff_credits.avi"),
                    changed = test_temp_path("diff_credits_changed.avi");
  ASSERT_TRUE(record_with(whole, "/SCENE " + scene));
  std::vector<uint8_t> file = read_bytes(whole);
  const std::vector<Chunk> chunks = read_index(file);
  const uint32_t frames = show_passes_from(last);
  ASSERT_EQ(chunks.size(), 2u * frames);
  const uint32_t at = 500;
  const Chunk& sound = chunks[2 * at + 1];
  ASSERT_EQ(sound.id, "01wb");
  file[322 + size_t(sound.offset) + 8 + 100] ^= 0x40;  // a sample of that pass's sound
  ASSERT_TRUE(write_bytes(changed, file));

  int code = -1;
  std::string report = compare(whole, changed, &code);
  EXPECT_EQ(code, 1) << report;
  const std::string where = "  pass 500 (scene " + scene + " +500)\n";
  for (const std::string& line :
       {"first scene: " + scene + " (" + std::to_string(frames) +
            " frames: a recording from there to the end)\n",
        "video chunks: 0 of " + std::to_string(frames) + " passes differ",
        "audio chunks: 1 of " + std::to_string(frames) + " passes differ (" + std::to_string(frames) +
            " and " + std::to_string(frames) + " in the files)\n" + where,
        "decoded sound: 1 of " + std::to_string(frames) + " passes differ (" + std::to_string(frames) +
            " and " + std::to_string(frames) + " in the files)\n" + where})
    EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;

  const std::string one = test_temp_path("diff_credits_one.avi"),
                    longer = test_temp_path("diff_credits_two.avi");
  ASSERT_TRUE(record_with(one, "/SCENE " + scene + " /TIME 0:04 /FADE 0:01"));
  ASSERT_TRUE(record_with(longer, "/SCENE " + scene + " /TIME 0:04 /FADE 0:02"));
  report = compare(one, longer, &code, "--scene " + scene);
  EXPECT_EQ(code, 1) << report;
  for (const std::string& line :
       {"first scene: " + scene + " (given)\n",
        "  passes 140..279 (scene " + scene + " +140 .. scene " + scene + " +279): 140 of them"})
    EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
  for (const std::string& f : {whole, changed, one, longer}) std::remove(f.c_str());
}

// The recording comparison (tools/compare_recordings.sh over tools/recording_diff) on real
// recordings: two made alike compare equal; two whose /FADE differs differ exactly from the
// pass the longer fade starts, in their chunks and in their pictures and sound as ffmpeg
// decodes them.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/temp_files.h"

namespace {

// Records 4 s (280 passes) with the given fade into path; true when the program succeeded.
bool record(const std::string& path, const char* fade) {
  std::string command = "cd '" + test_temp_path("") +
                        "' && DEMO_VIDEO=none DEMO_AUDIO=none timeout 60 " DEMO_BUILD_DIR "/demo /REC '" +
                        path + "' /FAST /TIME 0:04 /FADE " + fade + " </dev/null >/dev/null";
  int status = std::system(command.c_str());
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The comparison's report and exit code.
std::string compare(const std::string& a, const std::string& b, int* code) {
  std::string command =
      "sh " DEMO_SOURCE_DIR "/tools/compare_recordings.sh '" + a + "' '" + b + "' " DEMO_BUILD_DIR;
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
  EXPECT_EQ(report,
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

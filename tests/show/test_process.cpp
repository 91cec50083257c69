// The process entry's statistics file (DEMO_STATS), from the real program recording headless
// with its card playing into a WAV file: the lines bench/live_show.sh reads, in their order,
// and a frame count that agrees with the file as ffmpeg decodes it.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_files.h"

namespace {

// Mono 16-bit frames in a WAV file as ffmpeg decodes it; -1 when ffmpeg fails.
long ffmpeg_frames(const std::string& path) {
  std::string cmd = "ffmpeg -v error -i '" + path + "' -f s16le -ac 1 -acodec pcm_s16le - 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  long bytes = 0;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) bytes += long(n);
  return pclose(p) == 0 ? bytes / 2 : -1;
}

}  // namespace

TEST(ProcessStats, FileHasTheFiguresTheBenchReads) {
  std::string dir = testing::TempDir();
  std::string tag = std::to_string(getpid());
  std::string stats = dir + "/demo_stats" + tag + ".txt", wav = dir + "/demo_card" + tag + ".wav";
  std::string command = "cd " + dir + " && DEMO_VIDEO=none DEMO_AUDIO=" + wav + " DEMO_STATS=" + stats +
                        " timeout 120 " DEMO_BUILD_DIR "/demo /REC stats" + tag +
                        ".avi /FAST /TIME 0:01 </dev/null >/dev/null";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  std::string text = read_text(stats);
  std::smatch m;
  const std::regex format(
      "locked [01]\nperiod [0-9]+\nticks [0-9]+\nmissed [0-9]+\nseconds [0-9]+\\.[0-9]{3}\n"
      "sound_underruns [0-9]+\nhost_underruns [0-9]+\nhost_frames ([0-9]+)\n");
  ASSERT_TRUE(std::regex_match(text, m, format)) << text;
  long frames = ffmpeg_frames(wav);
  ASSERT_GE(frames, 0) << "ffmpeg could not decode " << wav;
  EXPECT_GT(frames, 0) << "the card played into the file";
  EXPECT_EQ(std::stol(m[1].str()), frames);
  std::remove(stats.c_str());
  std::remove(wav.c_str());
  std::remove((dir + "/stats" + tag + ".avi").c_str());
}

// The real program, headless: it plays until an Esc byte arrives on its standard input, then
// ends with exit code 0, printing nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "support/temp_files.h"

struct Run {
  const char* environment;  // what the host offers the show
  const char* words;        // the command line
};

class Program : public ::testing::TestWithParam<Run> {};

TEST_P(Program, HeadlessEndsOnEscByte) {
  std::string dir = test_temp_dir();
  std::string out = test_temp_path("demo_stdout.txt"), err = test_temp_path("demo_stderr.txt");
  std::string command = "cd " + dir + " && " + GetParam().environment +
                        " timeout 60 " DEMO_BUILD_DIR "/demo " + GetParam().words + " >" + out + " 2>" + err;
  FILE* pipe = popen(command.c_str(), "w");
  ASSERT_NE(pipe, nullptr);
  sleep(2);  // let the show start and run its first scene for a while
  std::fputc(0x1B, pipe);
  std::fflush(pipe);
  int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_text(out), "");
  EXPECT_EQ(read_text(err), "");
}

// Idling between ticks, spinning on the tick counter (interrupts still arrive), and with the
// host's audio device probed (where there is none, the sound libraries' complaints stay off
// the terminal).
INSTANTIATE_TEST_SUITE_P(IdleSpinAndAudioProbe, Program,
                         ::testing::Values(Run{"DEMO_VIDEO=none DEMO_AUDIO=none", ""},
                                           Run{"DEMO_VIDEO=none DEMO_AUDIO=none", "/NOIDLE"},
                                           Run{"DEMO_VIDEO=none", ""}));

// Esc during the live show: the card's sound fades out instead of breaking off. The card
// plays into a WAV file (as played, decoded by ffmpeg); scene 1's wind is sounding when Esc
// comes, and the file must end in silence reached by a fade, not cut mid-sound.
TEST(ProgramLive, EscFadesTheSoundOut) {
  std::string dir = test_temp_dir(), wav = test_temp_path("live_end.wav");
  std::string command =
      "cd " + dir + " && DEMO_VIDEO=none DEMO_AUDIO=" + wav + " timeout 60 " DEMO_BUILD_DIR "/demo";
  FILE* pipe = popen(command.c_str(), "w");
  ASSERT_NE(pipe, nullptr);
  // Esc once the card has played two seconds into the file (scene 1's wind has begun), however
  // long the start took.
  const off_t two_seconds = 44 + 2 * 22050 * 2;
  struct stat st {};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((stat(wav.c_str(), &st) != 0 || st.st_size < two_seconds) &&
         std::chrono::steady_clock::now() < deadline)
    usleep(10000);
  EXPECT_GE(st.st_size, two_seconds) << "the show played no sound for a minute";
  std::fputc(0x1B, pipe);
  std::fflush(pipe);
  int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  std::vector<int16_t> played;
  FILE* decode =
      popen(("ffmpeg -v error -i '" + wav + "' -f s16le -acodec pcm_s16le - 2>/dev/null").c_str(), "r");
  ASSERT_NE(decode, nullptr);
  int16_t buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, sizeof(int16_t), 4096, decode)) > 0)
    played.insert(played.end(), buffer, buffer + n);
  ASSERT_EQ(pclose(decode), 0) << "ffmpeg could not decode " << wav;
  size_t last = played.size();
  while (last > 0 && played[last - 1] == 0) --last;
  ASSERT_GT(last, size_t(22050)) << "the show sounded";
  EXPECT_GE(played.size() - last, size_t(50)) << "the sound ends in silence";
  auto peak = [&](size_t from, size_t to) {
    int p = 0;
    for (size_t i = from; i < to; i++) p = std::max(p, std::abs(int(played[i])));
    return p;
  };
  int before = peak(last - 2030, last - 30), end = peak(last - 30, last);
  ASSERT_GT(before, 200) << "the wind is sounding when Esc comes";
  EXPECT_LE(end, before * 35 / 100) << "the sound broke off at " << end << " of " << before;
}

// A recording's two report lines and its exit code, from the real program.
TEST(ProgramRecording, ReportLines) {
  struct Case {
    const char* words;
    const char* report;
    int exit_code;
  };
  const Case cases[] = {
      {"/REC one.avi /FAST /TIME 0:01", "Enregistrement one.avi : termine\n70 images, 1,00 s\n", 0},
      {"/rec nodir/x.avi", "Enregistrement nodir/x.avi : impossible de creer le fichier\n0 images, 0,00 s\n",
       1},
  };
  std::string dir = test_temp_dir();
  for (const Case& c : cases) {
    std::string out = test_temp_path("report.txt");
    std::string command = "cd " + dir +
                          " && DEMO_VIDEO=none DEMO_AUDIO=none timeout 120 " DEMO_BUILD_DIR "/demo " +
                          c.words + " </dev/null >" + out;
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exit_code) << c.words;
    EXPECT_EQ(read_text(out), c.report) << c.words;
  }
}

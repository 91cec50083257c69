// The real program recording headless: /REC with /TIME and /FAST, a file that cannot be
// created, and Esc during a paced recording, in both formats where both apply; the two report
// lines, the exit code, and the file as ffprobe and ffmpeg see it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/recorder/ffmpeg_util.h"
#include "tests/recorder/recorder_test_util.h"
#include "support/temp_files.h"

using namespace rectest;

namespace {

struct ProgramRun {
  int exit_code;
  std::string out;
};

// Runs the program headless in the process's scratch folder; with a recording's file named, an
// Esc byte goes to its input once that file's header counts a frame (rewritten after each
// second of recorded time), for at most a minute.
ProgramRun run_program(const std::string& args, const std::string& esc_once_recorded = "") {
  std::string out = test_temp_path("program_stdout.txt");
  std::string command = "cd " + test_temp_dir() +
                        " && DEMO_VIDEO=none DEMO_AUDIO=none timeout 120 " DEMO_BUILD_DIR "/demo " + args +
                        " >" + out + " 2>&1";
  FILE* pipe = popen(command.c_str(), "w");
  ProgramRun run{-1, ""};
  if (!pipe) return run;
  if (!esc_once_recorded.empty()) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      std::vector<uint8_t> head = read_bytes(esc_once_recorded);
      if ((head.size() >= 52 && u32(head, 48) > 0) || std::chrono::steady_clock::now() > deadline) break;
      usleep(20000);
    }
    fputc(0x1B, pipe);
    fflush(pipe);
  }
  int status = pclose(pipe);
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  std::vector<uint8_t> text = read_bytes(out);
  run.out.assign(text.begin(), text.end());
  remove(out.c_str());
  return run;
}

}  // namespace

TEST(ProgramRecording, TimeLimitedFastRecording) {
  for (const char* format : {"", " /COMPACT"}) {
    SCOPED_TRACE(*format ? format : "default");
    // Relative (a word starting with / would be an option): it lands where the program runs.
    std::string name = "timed.avi", file = test_temp_path(name);
    ProgramRun run = run_program("/REC " + name + " /FAST /TIME 0:03 /FADE 1" + format);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "Enregistrement " + name + " : termine\n210 images, 3,00 s\n");
    std::vector<uint8_t> bytes = read_bytes(file);
    ASSERT_GT(bytes.size(), 326u);
    EXPECT_EQ(u32(bytes, 48), 210u);
    EXPECT_EQ(u32(bytes, 264), 210u * 315);
    EXPECT_EQ(u16(bytes, 186), *format ? 8u : 32u) << "bits per pixel";
    if (have_ffmpeg()) check_streams(file, 210);
    remove(file.c_str());
  }
}

TEST(ProgramRecording, FileThatCannotBeCreated) {
  ProgramRun run = run_program("/rec nodir\\\\sub\\\\out.avi /fast");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out,
            "Enregistrement nodir\\sub\\out.avi : impossible de creer le fichier\n"
            "0 images, 0,00 s\n");
}

// Paced at real time, Esc ends the recording after its first second: a valid file, "termine".
TEST(ProgramRecording, EscDuringAPacedRecording) {
  for (const char* format : {"", " /COMPACT"}) {
    SCOPED_TRACE(*format ? format : "default");
    std::string name = "esc.avi", file = test_temp_path(name);
    ProgramRun run = run_program("/REC " + name + format, file);
    EXPECT_EQ(run.exit_code, 0);
    std::string head = "Enregistrement " + name + " : termine\n";
    ASSERT_EQ(run.out.substr(0, head.size()), head) << run.out;
    unsigned long frames = strtoul(run.out.c_str() + head.size(), nullptr, 10);
    EXPECT_GT(frames, 0u);
    EXPECT_LT(frames, 1000u);  // far from the whole show: Esc ended it
    std::vector<uint8_t> bytes = read_bytes(file);
    ASSERT_GT(bytes.size(), 326u);
    EXPECT_EQ(u32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(u32(bytes, 48), frames);
    EXPECT_EQ(read_index(bytes).size(), 2 * frames);
    if (have_ffmpeg()) check_streams(file, unsigned(frames));
    remove(file.c_str());
  }
}

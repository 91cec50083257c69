// The real program recording headless: /REC with /TIME and /FAST, a file that cannot be
// created, and Esc during a paced recording, in both formats where both apply; the two report
// lines, the exit code, and the file as ffprobe and ffmpeg see it; the same file and report
// whatever the count of encoder workers (DEMO_JOBS), a paced recording in real time with any
// count, and a DEMO_JOBS that is no count.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "recorder/pipeline.h"
#include "tests/recorder/ffmpeg_util.h"
#include "tests/recorder/recorder_test_util.h"
#include "support/temp_files.h"

using namespace rectest;

namespace {

struct ProgramRun {
  int exit_code;
  std::string out;
};

// Runs the program headless in the process's scratch folder, with DEMO_JOBS set to jobs (or
// unset when jobs is null); with a recording's file named, an Esc byte goes to its input once
// that file's header counts a frame (rewritten after each second of recorded time), for at
// most a minute.
ProgramRun run_program(const std::string& args, const std::string& esc_once_recorded = "",
                       const char* jobs = nullptr) {
  std::string out = test_temp_path("program_stdout.txt");
  std::string setting = jobs ? std::string(" DEMO_JOBS='") + jobs + "'" : std::string(" -u DEMO_JOBS");
  std::string command = "cd " + test_temp_dir() + " && env" + setting +
                        " DEMO_VIDEO=none DEMO_AUDIO=none timeout 300 " DEMO_BUILD_DIR "/demo " + args +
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

// The file is the same byte for byte whatever the count of encoder workers, and so is the
// report: the whole show (on one worker, on eight, and on every processor), /TIME with /FADE,
// /SCENE n, and compact recordings (one of the cracked ground, whose frames take the longest,
// on one to eight workers and on every processor).
TEST(ProgramRecording, SameFileWhateverTheWorkers) {
  struct Case {
    const char* words;
    std::vector<const char*> jobs;  // null: DEMO_JOBS unset, the processors this process may use
  };
  const Case cases[] = {{"/FAST", {"1", "8", nullptr}},
                        {"/FAST /TIME 0:30 /FADE 0:05", {"1", "3"}},
                        {"/FAST /SCENE 13", {"1", "5"}},
                        {"/FAST /COMPACT /SCENE 4 /TIME 0:10 /FADE 0:02", {"1", "4"}},
                        {"/FAST /COMPACT /SCENE 7 /TIME 0:10 /FADE 0:02", {"1", "2", "3", "8", nullptr}}};
  for (const Case& c : cases) {
    std::vector<uint8_t> first;
    std::string first_report;
    for (const char* jobs : c.jobs) {
      std::string what = std::string(c.words) + " with DEMO_JOBS " + (jobs ? jobs : "unset");
      std::string name = "same.avi", file = test_temp_path(name);
      ProgramRun run = run_program("/REC " + name + " " + c.words, "", jobs);
      EXPECT_EQ(run.exit_code, 0) << what << ": " << run.out;
      std::vector<uint8_t> bytes = read_bytes(file);
      remove(file.c_str());
      ASSERT_GT(bytes.size(), 326u) << what;
      if (first.empty()) {
        first = bytes;
        first_report = run.out;
        EXPECT_EQ(read_index(bytes).size(), 2 * size_t(u32(bytes, 48))) << what;
        continue;
      }
      EXPECT_EQ(run.out, first_report) << what;
      ASSERT_EQ(bytes.size(), first.size()) << what;
      EXPECT_TRUE(bytes == first) << what << ": the file differs";
    }
  }
}

// Without /FAST a recording keeps to real time whatever the count of workers: two seconds of
// the show (140 frames, the last handed over once 139 ticks have passed) take at least that
// long to record.
TEST(ProgramRecording, PacedRecordingKeepsToRealTimeWithAnyWorkers) {
  for (const char* jobs : {"1", "3"}) {
    std::string name = "paced.avi", file = test_temp_path(name);
    auto start = std::chrono::steady_clock::now();
    ProgramRun run = run_program("/REC " + name + " /TIME 0:02", "", jobs);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(run.exit_code, 0) << jobs << " workers";
    EXPECT_EQ(run.out, "Enregistrement " + name + " : termine\n140 images, 2,00 s\n") << jobs << " workers";
    EXPECT_GE(seconds, 139.0 / 70) << jobs << " workers: ran ahead of real time";
    remove(file.c_str());
  }
}

// A DEMO_JOBS that is no count from 1 to 64 is told on standard error, and the recording goes
// on with the default count; an empty one is as none.
TEST(ProgramRecording, JobsSettingThatIsNoCount) {
  const std::string report = "Enregistrement jobs.avi : termine\n70 images, 1,00 s\n";
  for (const char* jobs : {"abc", "0", "65", "-2", "3x", " 4", ""}) {
    ProgramRun run = run_program("/REC jobs.avi /FAST /TIME 0:01", "", jobs);
    EXPECT_EQ(run.exit_code, 0) << "[" << jobs << "]";
    std::string told = *jobs ? "demo: DEMO_JOBS: " + std::string(jobs) + " is not a count from 1 to 64; " +
                                   std::to_string(pipeline_default_workers()) + " workers\n"
                             : "";
    EXPECT_EQ(run.out, told + report) << "[" << jobs << "]";
  }
  remove(test_temp_path("jobs.avi").c_str());
}

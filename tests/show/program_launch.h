// Running the real program as a user or a script does, for the tests of its edges: its
// environment, words, standard input and a stop request, with a time limit after which it
// is killed and the run fails; and what ffprobe and the report say about a recording.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_files.h"

namespace program_launch {

inline const char* const DEMO = DEMO_BUILD_DIR "/demo";

// The recording's formats (the option word, empty for the default) and counts of encoder
// workers (DEMO_JOBS) a test of a recording's promises runs with; the other tests run with the
// default count, every processor the process may use.
struct FormatAndJobs {
  const char* format;
  const char* jobs;
};
inline const FormatAndJobs FORMATS_AND_JOBS[] = {{"", "1"}, {"", "3"}, {"/COMPACT", "1"}, {"/COMPACT", "3"}};

// The program started on a terminal of its own (forkpty) in folder dir, headless and silent,
// with /dev/null on standard input and standard output into dir/stdout.txt; the words follow
// the program's name. The child's pid (or -1), the terminal's master side in *master.
inline pid_t launch_on_terminal(const std::string& dir, const std::vector<std::string>& words, int* master) {
  pid_t pid = forkpty(master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    int o = open((dir + "/stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int i = open("/dev/null", O_RDONLY);
    dup2(o, 1);
    dup2(i, 0);
    setenv("DEMO_VIDEO", "none", 1);
    setenv("DEMO_AUDIO", "none", 1);
    std::vector<char*> argv = {const_cast<char*>(DEMO)};
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    execv(DEMO, argv.data());
    _exit(127);
  }
  return pid;
}

inline bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// A run of the program: its environment (on top of ours), its words, what stands on its
// standard input, and when (if at all) it is asked to stop.
struct Launch {
  std::vector<std::string> environment;  // NAME=value
  std::vector<std::string> words;
  std::string input;    // bytes on stdin (a file), empty = /dev/null
  int stop_signal = 0;  // sent after stop_after_ms, 0 = none
  int stop_after_ms = 1500;
  int limit_s = 30;  // then it is killed and the run fails
  rlim_t file_size_limit = RLIM_INFINITY;
  std::string stdout_path;     // empty: a file in the scratch folder
  std::string program = DEMO;  // the program to run (a copy, beside data files of its own)
};

struct Outcome {
  bool exited = false;  // ended by itself (or by the stop request), not killed by us
  int code = -1;        // its exit code, or 128 + the signal that ended it
  std::string out, err;
  double seconds = 0;
};

inline Outcome launch(const Launch& l, const std::string& name) {
  std::string dir = test_temp_path(name);
  mkdir(dir.c_str(), 0755);
  std::string out = l.stdout_path.empty() ? dir + "/stdout.txt" : l.stdout_path;
  std::string err = dir + "/stderr.txt", in = dir + "/stdin.bin";
  std::ofstream(in, std::ios::binary) << l.input;
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    for (const std::string& e : l.environment) putenv(strdup(e.c_str()));
    int i = open(l.input.empty() ? "/dev/null" : in.c_str(), O_RDONLY);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(i, 0);
    dup2(o, 1);
    dup2(e, 2);
    rlimit fsize{l.file_size_limit, l.file_size_limit};
    setrlimit(RLIMIT_FSIZE, &fsize);
    std::vector<char*> argv = {const_cast<char*>(l.program.c_str())};
    for (const std::string& w : l.words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    execv(l.program.c_str(), argv.data());
    _exit(127);
  }
  Outcome r;
  int status = 0;
  bool stopped = false;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (done == pid) {
      r.exited = true;
      r.seconds = t;
      break;
    }
    if (l.stop_signal && !stopped && t * 1000 >= l.stop_after_ms) {
      kill(pid, l.stop_signal);
      stopped = true;
    }
    if (t > l.limit_s) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      r.seconds = t;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = read_text(out);
  r.err = read_text(err);
  return r;
}

inline std::string describe(const Outcome& r) {
  return "exit " + std::to_string(r.code) + (r.exited ? "" : " (killed: it did not end)") + ", stdout [" +
         r.out + "], stderr [" + r.err + "]";
}

// Frames in an AVI file's video stream as ffprobe counts them; -1 when it cannot read it.
inline long ffprobe_frames(const std::string& path) {
  std::string cmd =
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames "
      "-of csv=p=0 '" +
      path + "' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char line[64] = {};
  bool got = std::fgets(line, sizeof line, p) != nullptr;
  int status = pclose(p);
  return got && status == 0 ? std::atol(line) : -1;
}

inline bool have_ffprobe() { return std::system("command -v ffprobe >/dev/null 2>&1") == 0; }

inline long report_frames(const std::string& out) {
  std::smatch m;
  if (!std::regex_search(out, m, std::regex("\n([0-9]+) images, "))) return -1;
  return std::stol(m[1].str());
}

}  // namespace program_launch

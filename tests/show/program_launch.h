// Running the real program as a user or a script does, for the tests of its edges: its
// environment, words, standard input and a stop request, with a time limit after which it
// is killed and the run fails; and what ffprobe and the report say about a recording.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <utmp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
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

// How the terminal of launch_on_terminal is wired beyond standard error.
struct TerminalSides {
  bool input = false;        // the terminal is standard input too (else /dev/null)
  int output = -1;           // standard output: this descriptor (else dir/stdout.txt)
  int* keep = nullptr;       // the terminal's own side stays open here, so that its settings can be
                             // read after the program's end (else only the program holds it)
  termios* found = nullptr;  // the terminal's settings as the program finds them
};

// The program started on a terminal of its own, as its controlling terminal, in folder dir,
// headless and silent, with standard error on the terminal and standard input and output as
// `sides` says; the words follow the program's name. The child's pid (or -1), the terminal's
// master side in *master.
inline pid_t launch_on_terminal(const std::string& dir, const std::vector<std::string>& words, int* master,
                                const TerminalSides& sides = {}) {
  int slave = -1;
  if (openpty(master, &slave, nullptr, nullptr, nullptr) != 0) return -1;
  if (sides.found) tcgetattr(slave, sides.found);
  pid_t pid = fork();
  if (pid == 0) {
    close(*master);
    if (login_tty(slave) != 0) _exit(125);
    if (chdir(dir.c_str()) != 0) _exit(126);
    int o = sides.output >= 0 ? sides.output
                              : open((dir + "/stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, 1);
    if (!sides.input) dup2(open("/dev/null", O_RDONLY), 0);
    setenv("DEMO_VIDEO", "none", 1);
    setenv("DEMO_AUDIO", "none", 1);
    std::vector<char*> argv = {const_cast<char*>(DEMO)};
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    execv(DEMO, argv.data());
    _exit(127);
  }
  if (sides.keep && pid > 0)
    *sides.keep = slave;
  else
    close(slave);
  return pid;
}

// A pipe already full, for a program's output that nobody reads: its first write waits for
// good. The write side (blocking, for the program) in *write_side, the read side returned, with
// the bytes that fill it in *filled; -1 when no pipe could be made.
inline int full_pipe(int* write_side, size_t* filled) {
  int ends[2];
  if (pipe(ends) != 0) return -1;
  fcntl(ends[1], F_SETFL, O_NONBLOCK);
  *filled = 0;
  const char chunk[256] = {};
  for (size_t size = sizeof chunk; size > 0; size /= 2)
    for (ssize_t n; (n = write(ends[1], chunk, size)) > 0;) *filled += size_t(n);
  fcntl(ends[1], F_SETFL, 0);
  *write_side = ends[1];
  return ends[0];
}

// What is left in a pipe once its writers are gone, after `skip` bytes.
inline std::string drain(int read_side, size_t skip) {
  std::string all;
  char buffer[4096];
  for (ssize_t n; (n = read(read_side, buffer, sizeof buffer)) > 0;) all.append(buffer, size_t(n));
  return all.size() > skip ? all.substr(skip) : std::string();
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
  std::string input;       // bytes on stdin (a file), empty = /dev/null
  std::string input_path;  // or this file or device on stdin (/dev/urandom...)
  int stop_signal = 0;     // sent after stop_after_ms, 0 = none
  int stop_after_ms = 1500;
  std::string stop_when_file;  // or once this file (in the run's folder) holds stop_when_bytes
  long stop_when_bytes = 0;
  uint32_t stop_when_frames = 0;  // or, with stop_when_file a recording, once its header counts this many
  int limit_s = 30;               // then it is killed and the run fails
  rlim_t file_size_limit = RLIM_INFINITY;
  std::string stdout_path;     // empty: a file in the scratch folder
  bool stdout_full = false;    // or a pipe that is full and never read while it runs
  std::string program = DEMO;  // the program to run (a copy, beside data files of its own)
};

struct Outcome {
  bool exited = false;  // ended by itself (or by the stop request), not killed by us
  int code = -1;        // its exit code, or 128 + the signal that ended it
  std::string out, err;
  double seconds = 0;
};

// The frames an AVI file's header counts as it stands (0 while it is shorter than its header):
// a recording's checkpoints rewrite it every second of recorded time.
inline uint32_t header_frames(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  uint8_t head[52];
  size_t got = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  if (got < sizeof head) return 0;
  return uint32_t(head[48]) | uint32_t(head[49]) << 8 | uint32_t(head[50]) << 16 | uint32_t(head[51]) << 24;
}

inline Outcome launch(const Launch& l, const std::string& name) {
  std::string dir = test_temp_path(name);
  mkdir(dir.c_str(), 0755);
  std::string out = l.stdout_path.empty() ? dir + "/stdout.txt" : l.stdout_path;
  std::string err = dir + "/stderr.txt", in = dir + "/stdin.bin";
  std::ofstream(in, std::ios::binary) << l.input;
  int full = -1, full_reader = -1;
  size_t filled = 0;
  if (l.stdout_full) full_reader = full_pipe(&full, &filled);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    for (const std::string& e : l.environment) putenv(strdup(e.c_str()));
    int i = open(!l.input_path.empty() ? l.input_path.c_str()
                 : l.input.empty()     ? "/dev/null"
                                       : in.c_str(),
                 O_RDONLY);
    int o = full >= 0 ? full : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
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
  if (full >= 0) close(full);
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
    struct stat grown;
    bool due = l.stop_when_file.empty() ? t * 1000 >= l.stop_after_ms
               : l.stop_when_frames     ? header_frames(dir + "/" + l.stop_when_file) >= l.stop_when_frames
                                        : stat((dir + "/" + l.stop_when_file).c_str(), &grown) == 0 &&
                                          grown.st_size >= l.stop_when_bytes;
    if (l.stop_signal && !stopped && due) {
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
  if (full_reader >= 0) {
    r.out = drain(full_reader, filled);
    close(full_reader);
  } else {
    r.out = read_text(out);
  }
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

// Mono 16-bit frames in a WAV file as ffmpeg decodes it; -1 when it cannot.
inline long ffmpeg_wav_frames(const std::string& path) {
  std::string cmd = "ffmpeg -v error -i '" + path + "' -f s16le -ac 1 -acodec pcm_s16le - 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  long bytes = 0;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) bytes += long(n);
  return pclose(p) == 0 ? bytes / 2 : -1;
}

inline bool have_ffprobe() { return std::system("command -v ffprobe >/dev/null 2>&1") == 0; }

inline long report_frames(const std::string& out) {
  std::smatch m;
  if (!std::regex_search(out, m, std::regex("\n([0-9]+) images, "))) return -1;
  return std::stol(m[1].str());
}

}  // namespace program_launch

// The real program at its edges, as a hostile or a Linux user meets it: card settings on the
// timer's and the keyboard's lines, stop requests, a file size limit, a report nobody can
// read, absurd times, absolute output paths, an Esc waiting before the show starts, --help,
// the progress line on a terminal, a terminal as the keyboard, outputs that cannot be written
// and recordings into what is no plain file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/show/program_launch.h"
#include "support/temp_files.h"

using namespace program_launch;

// No card setting makes the show unstoppable: IRQ 0 and 1 are refused (the show runs silent),
// and every stop request (Esc byte, SIGTERM, Ctrl+C) ends the live show and a paced recording.
TEST(ProgramEdges, CardOnTheTimerOrKeyboardLineStillStops) {
  struct Case {
    const char* blaster;
    std::vector<std::string> words;
    int signal;  // 0: an Esc byte on stdin after a while
  };
  const Case cases[] = {
      {"A220 I0 D1 H5", {}, SIGTERM},
      {"A220 I0 D1 H5", {}, SIGINT},
      {"A220 I1 D1 H5", {}, SIGTERM},
      {"A220 I1 D1 H5", {"/REC", "paced.avi", "/TIME", "0:30"}, SIGTERM},
      {"A220 I0 D1 H5", {"/REC", "paced.avi", "/TIME", "0:30"}, SIGINT},
  };
  int n = 0;
  for (const Case& c : cases) {
    Launch l;
    std::string wav = test_temp_path("card" + std::to_string(n) + ".wav");
    // A sound output, so that the virtual PC has the card the setting names.
    l.environment = {"DEMO_VIDEO=none", "DEMO_AUDIO=" + wav, std::string("BLASTER=") + c.blaster};
    l.words = c.words;
    l.stop_signal = c.signal;
    l.limit_s = 20;
    Outcome r = launch(l, "card" + std::to_string(n++));
    std::string what = std::string(c.blaster) + (c.words.empty() ? " live" : " recording");
    ASSERT_TRUE(r.exited) << what << ": " << describe(r);
    if (c.words.empty()) {
      EXPECT_EQ(r.code, 0) << what << ": " << describe(r);
      EXPECT_EQ(r.out, "") << what;
    } else {
      EXPECT_EQ(r.code, 0) << what << ": " << describe(r);
      EXPECT_NE(r.out.find("Enregistrement paced.avi : termine\n"), std::string::npos)
          << what << ": " << r.out;
      EXPECT_GT(report_frames(r.out), 0) << what;
      EXPECT_LT(report_frames(r.out), 30 * 70) << what << ": the stop request ended it early";
    }
    EXPECT_LT(r.seconds, 10.0) << what << ": the stop took too long";
  }
}

// An Esc byte already waiting on standard input when the show starts ends it.
TEST(ProgramEdges, EscWaitingOnStdinBeforeTheStart) {
  for (const char* idle : {"", "/NOIDLE"}) {
    Launch l;
    l.environment = {"DEMO_VIDEO=none", "DEMO_AUDIO=none"};
    if (*idle) l.words = {idle};
    l.input = "\x1b";
    l.limit_s = 20;
    Outcome r = launch(l, std::string("esc_first") + idle);
    ASSERT_TRUE(r.exited) << idle << ": " << describe(r);
    EXPECT_EQ(r.code, 0) << describe(r);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
  }
  // Through a pipe, with the writer gone before the show is up.
  std::string cmd = "cd " + test_temp_dir() +
                    " && printf '\\033' | DEMO_VIDEO=none DEMO_AUDIO=none timeout 20 " + DEMO +
                    " >/dev/null 2>&1";
  int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "124 means the Esc was lost and the show ran on";
}

// Under a file size limit the write fails like a full disk: code 3 in the report, exit 1, and
// the file closed as after any write error: cut after its last whole frame, with a header
// (patched in place) that counts the frames it holds, which are the frames the report counts
// and the frames ffprobe decodes; in either format, with one encoder worker and with three.
TEST(ProgramEdges, FileSizeLimitIsAWriteError) {
  for (auto [format, jobs] : FORMATS_AND_JOBS) {
    SCOPED_TRACE(std::string(*format ? format : "default") + ", DEMO_JOBS " + jobs);
    Launch l;
    l.environment = {"DEMO_VIDEO=none", "DEMO_AUDIO=none", std::string("DEMO_JOBS=") + jobs};
    l.words = {"/REC", "limited.avi", "/FAST", "/TIME", "10:00"};
    if (*format) l.words.push_back(format);
    l.file_size_limit = 100 * 1024;
    std::string name = std::string(*format ? "fsize_compact" : "fsize") + jobs;
    Outcome r = launch(l, name);
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.code, 1) << describe(r) << " (153 is death by SIGXFSZ)";
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1),
              "Enregistrement limited.avi : erreur d'ecriture (disque plein ?)\n")
        << r.out;
    long frames = report_frames(r.out);
    EXPECT_GT(frames, 0);
    std::string file = test_temp_path(name + "/limited.avi");
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_LE(st.st_size, 100 * 1024);
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 326u);
    auto u32 = [&](size_t at) {
      return uint32_t(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
    };
    EXPECT_EQ(u32(4), bytes.size() - 8) << "RIFF size";
    EXPECT_EQ(u32(318), bytes.size() - 322) << "movi size";
    EXPECT_EQ(u32(48), uint32_t(frames)) << "total frames";
    EXPECT_EQ(u32(140), uint32_t(frames)) << "video length";
    EXPECT_EQ(u32(264), uint32_t(frames) * 315) << "audio length";
    if (have_ffprobe()) {
      EXPECT_EQ(ffprobe_frames(file), frames) << "the report counts the frames the file holds";
    }
  }
  if (!have_ffprobe()) GTEST_SKIP() << "ffprobe not installed: the file's contents are not checked";
}

// A report that cannot be written (standard output a closed pipe, or a full device) gives a
// non-zero exit code instead of death by SIGPIPE or a silent 0; the recording is whole.
TEST(ProgramEdges, UnwritableReportFailsTheRun) {
  if (!have_ffprobe()) GTEST_SKIP() << "ffprobe not installed";
  std::string dir = test_temp_dir();
  struct Case {
    const char* name;
    std::string command;  // prints the program's exit code
  };
  const Case cases[] = {
      {"closed pipe",
       "cd " + dir + " && { DEMO_VIDEO=none DEMO_AUDIO=none " + DEMO +
           " /REC pipe.avi /FAST /TIME 0:01 </dev/null 2>/dev/null; echo $? >pipe.code; } | true"},
      {"full device",
       "cd " + dir + " && { DEMO_VIDEO=none DEMO_AUDIO=none " + DEMO +
           " /REC full.avi /FAST /TIME 0:01 </dev/null >/dev/full 2>/dev/null; echo $? >full.code; }"},
  };
  for (const Case& c : cases) {
    std::string tag = std::string(c.name) == "closed pipe" ? "pipe" : "full";
    ASSERT_EQ(std::system(("timeout 60 sh -c '" + c.command + "'").c_str()), 0) << c.name;
    EXPECT_EQ(read_text(dir + "/" + tag + ".code"), "1\n") << c.name << " (141 is death by SIGPIPE)";
    EXPECT_EQ(ffprobe_frames(dir + "/" + tag + ".avi"), 70) << c.name;
  }
}

// A /TIME whose ticks do not fit 32 bits is a long recording, never a short one: it runs on
// until it is stopped.
TEST(ProgramEdges, HugeTimeLimitRecordsOn) {
  Launch l;
  l.environment = {"DEMO_VIDEO=none", "DEMO_AUDIO=none"};
  l.words = {"/REC", "huge.avi", "/FAST", "/TIME", "61356676"};  // x 70 = 2^32 + 24
  l.stop_signal = SIGTERM;
  l.stop_after_ms = 1500;
  Outcome r = launch(l, "huge");
  ASSERT_TRUE(r.exited) << describe(r);
  EXPECT_EQ(r.code, 0) << describe(r);
  EXPECT_GT(report_frames(r.out), 24) << r.out;
  EXPECT_GE(r.seconds, 1.4) << "it ended by itself: " << r.out;
}

// After /REC an absolute path names the file; the option words stay options.
TEST(ProgramEdges, AbsoluteOutputPath) {
  std::string target = test_temp_path("abs_out");
  mkdir(target.c_str(), 0755);
  struct Case {
    std::vector<std::string> words;
    std::string file;
  };
  const Case cases[] = {
      {{"/REC", target + "/show.avi", "/FAST", "/TIME", "0:01"}, target + "/show.avi"},
      {{"/rec", "/fast", "/time", "0:01"}, "DEMO.AVI"},
  };
  int n = 0;
  for (const Case& c : cases) {
    Launch l;
    l.environment = {"DEMO_VIDEO=none", "DEMO_AUDIO=none"};
    l.words = c.words;
    std::string name = "abs" + std::to_string(n++);
    Outcome r = launch(l, name);
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.code, 0) << describe(r);
    EXPECT_EQ(r.out, "Enregistrement " + c.file + " : termine\n70 images, 1,00 s\n");
    std::string made = c.file[0] == '/' ? c.file : test_temp_path(name + "/" + c.file);
    EXPECT_TRUE(exists(made)) << made;
    if (c.file[0] == '/') {
      EXPECT_FALSE(exists(test_temp_path(name + "/DEMO.AVI")));
    }
  }
}

// A recording into what is not a plain file: a FIFO (whose open would wait for a reader, or
// whose first seek fails), a folder, a socket, a device. Each is refused at once, before the
// show starts: the recorder's code 1 in the report, exit 1, and the thing left as it was. The
// null device takes a recording whole (a run of the encoder that keeps nothing).
TEST(ProgramEdges, RecordingIntoWhatIsNoPlainFile) {
  std::string dir = test_temp_path("rec_kinds");
  mkdir(dir.c_str(), 0755);
  std::string fifo = dir + "/show.fifo", folder = dir + "/show_folder";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  mkdir(folder.c_str(), 0755);
  std::string socket_path = dir + "/show.socket";
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socket_path.c_str());
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << "a socket to record into";
  close(s);  // the socket file stays
  struct Case {
    std::string path;
    bool reader;  // a reader holds the FIFO open
    bool records;
  };
  const Case cases[] = {
      {fifo, false, false},        {fifo, true, false},         {folder, false, false},
      {socket_path, false, false}, {"/dev/full", false, false}, {"/dev/zero", false, false},
      {"/dev/null", false, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    int reader = c.reader ? open(c.path.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    Launch l;
    l.environment = {"DEMO_VIDEO=none", "DEMO_AUDIO=none"};
    l.words = {"/REC", c.path, "/FAST", "/TIME", "0:01"};
    l.limit_s = 20;
    Outcome r = launch(l, "rec_kind" + std::to_string(n++));
    if (reader >= 0) close(reader);
    std::string what = c.path + (c.reader ? " (with a reader)" : "");
    ASSERT_TRUE(r.exited) << what << ": " << describe(r);
    EXPECT_EQ(r.code, c.records ? 0 : 1) << what << ": " << describe(r);
    EXPECT_EQ(r.out, "Enregistrement " + c.path +
                         (c.records ? " : termine\n70 images, 1,00 s\n"
                                    : " : impossible de creer le fichier\n0 images, 0,00 s\n"))
        << what;
    EXPECT_EQ(r.err, "") << what;
  }
  struct stat st;
  EXPECT_TRUE(stat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
  EXPECT_TRUE(stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
  EXPECT_TRUE(stat(socket_path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode));
}

// --help, -h and /? print the usage and start nothing (the show would make its statistics
// file at start-up).
TEST(ProgramEdges, Help) {
  for (const char* word : {"--help", "-h", "/?"}) {
    std::string name = std::string("help") + (word[1] == '-' ? "long" : word[1] == 'h' ? "short" : "dos");
    std::string stats = test_temp_path(name + "_stats.txt");
    Launch l;
    l.environment = {"DEMO_VIDEO=none", "DEMO_AUDIO=none", "DEMO_STATS=" + stats};
    l.words = {word};
    l.limit_s = 10;
    Outcome r = launch(l, name);
    ASSERT_TRUE(r.exited) << word << ": " << describe(r);
    EXPECT_EQ(r.code, 0) << word;
    EXPECT_EQ(r.err, "") << word;
    for (const char* part :
         {"Usage: demo", "/REC [file]", "/FAST", "/TIME m:ss", "/FADE m:ss", "/SCENE n", "/NOIDLE",
          "/COMPACT", "DEMO_VIDEO", "DEMO_AUDIO", "DEMO_WINDOW_DRAW", "DEMO_STATS", "BLASTER"})
      EXPECT_NE(r.out.find(part), std::string::npos) << word << " lacks " << part;
    EXPECT_FALSE(exists(stats)) << word << ": the show started";
  }
}

// Every DEMO_ setting that the program's sources read (everything but the tests, tools,
// benchmarks and the web page) is named by --help and has a row of the README's settings
// table.
TEST(ProgramEdges, HelpAndReadmeNameEverySettingTheProgramReads) {
  std::set<std::string> read;
  const std::regex getenv_call("getenv\\(\"(DEMO_[A-Z_]+)\"\\)");
  namespace fs = std::filesystem;
  for (const fs::directory_entry& top : fs::directory_iterator(DEMO_SOURCE_DIR)) {
    std::string folder = top.path().filename().string();
    if (!top.is_directory() || folder[0] == '.' || folder.rfind("build", 0) == 0 || folder == "tests" ||
        folder == "tools" || folder == "bench" || folder == "web" || folder == "support")
      continue;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(top.path())) {
      std::string ext = e.path().extension().string();
      if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      std::string text = read_text(e.path().string());
      for (std::sregex_iterator m(text.begin(), text.end(), getenv_call), end; m != end; ++m)
        read.insert((*m)[1]);
    }
  }
  EXPECT_GE(read.size(), 4u) << "the settings the program reads were not found in " << DEMO_SOURCE_DIR;
  Launch l;
  l.environment = {"DEMO_VIDEO=none", "DEMO_AUDIO=none"};
  l.words = {"--help"};
  l.limit_s = 10;
  Outcome r = launch(l, "help_settings");
  ASSERT_TRUE(r.exited) << describe(r);
  std::string readme = read_text(std::string(DEMO_SOURCE_DIR) + "/README.md");
  for (const std::string& setting : read) {
    EXPECT_NE(r.out.find("  " + setting + "="), std::string::npos) << "--help does not name " << setting;
    EXPECT_NE(readme.find("| `" + setting + "` |"), std::string::npos)
        << "the README has no row for " << setting;
  }
}

// DEMO_AUDIO or DEMO_STATS naming a path that cannot be written, or that is no regular file
// (a FIFO nobody reads would hold the program in its open for good): one line on standard
// error for each, and the show runs on (here: a recording with its usual report and exit code).
TEST(ProgramEdges, UnwritableAudioAndStatsPathsAreTold) {
  std::string folder = test_temp_path("a_folder");
  mkdir(folder.c_str(), 0755);
  std::string fifo = test_temp_path("a_fifo");
  ASSERT_EQ(mkfifo((fifo + ".wav").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  struct Case {
    std::string audio, stats;
    std::vector<std::string> told;  // what standard error names, one line each
    std::string reason = "";        // what each line says, when that is the point
  };
  const Case cases[] = {
      {"/nonexistent/dir/out.wav", "", {"DEMO_AUDIO"}},
      {"none", "/nonexistent/dir/stats.txt", {"DEMO_STATS"}},
      {folder + ".wav", folder, {"DEMO_STATS", "DEMO_AUDIO"}},  // folders in place of both files
      {"/nonexistent/a.wav", "/nonexistent/s.txt", {"DEMO_STATS", "DEMO_AUDIO"}},
      {fifo + ".wav", fifo, {"DEMO_STATS", "DEMO_AUDIO"}, ": a FIFO, not a regular file; "},
      {"none", "/dev/null", {"DEMO_STATS"}, ": a device, not a regular file; "},
  };
  mkdir((folder + ".wav").c_str(), 0755);
  int n = 0;
  for (const Case& c : cases) {
    Launch l;
    l.environment = {"DEMO_VIDEO=none", "DEMO_AUDIO=" + c.audio};
    if (!c.stats.empty()) l.environment.push_back("DEMO_STATS=" + c.stats);
    l.words = {"/REC", "out.avi", "/FAST", "/TIME", "0:01"};
    l.limit_s = 20;
    Outcome r = launch(l, "unwritable" + std::to_string(n++));
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.code, 0) << describe(r);
    EXPECT_EQ(r.out, "Enregistrement out.avi : termine\n70 images, 1,00 s\n");
    std::string expected;
    for (const std::string& t : c.told) expected += t;
    std::string got;
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_EQ(line.rfind("demo: DEMO_", 0), 0u) << line;
      got += line.substr(6, 10);
      EXPECT_NE(line.find(c.reason), std::string::npos) << line;
    }
    EXPECT_EQ(got, expected) << r.err;
  }
}

// A recording with standard error on a terminal shows one progress line, rewritten in place
// and cleared at the end; standard output holds the two report lines alone. Not a terminal:
// nothing on standard error (checked by every other recording here).
TEST(ProgramEdges, ProgressLineOnATerminal) {
  std::string dir = test_temp_path("progress");
  mkdir(dir.c_str(), 0755);
  std::string out = dir + "/stdout.txt";
  int master = -1;
  pid_t pid = launch_on_terminal(dir, {"/REC", "prog.avi", "/FAST", "/TIME", "60:00"}, &master);
  ASSERT_GE(pid, 0);
  // Read the terminal until two progress lines came, then stop the recording.
  std::string screen;
  auto start = std::chrono::steady_clock::now();
  bool stopped = false;
  int status = 0;
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, 50) > 0) {
      char buffer[4096];
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) screen.append(buffer, size_t(n));
      if (n <= 0 && waitpid(pid, &status, WNOHANG) == pid) break;
    }
    size_t lines = 0;
    for (size_t at = 0; (at = screen.find("\rEnregistrement : ", at)) != std::string::npos; at++) lines++;
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!stopped && (lines >= 2 || t > 20)) {
      kill(pid, SIGTERM);
      stopped = true;
    }
    if (waitpid(pid, &status, WNOHANG) == pid) {
      // Drain what is left on the terminal.
      for (;;) {
        pollfd last{master, POLLIN, 0};
        if (poll(&last, 1, 100) <= 0) break;
        char buffer[4096];
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        screen.append(buffer, size_t(n));
      }
      break;
    }
    if (t > 40) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      FAIL() << "the recording did not end";
    }
  }
  close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::smatch m;
  const std::regex line(
      "\rEnregistrement : ([0-9]+) / 252000 images \\(([0-9]+) %\\), ([0-9]+) images/s, "
      "reste ([0-9]+):([0-5][0-9])\x1b\\[K");
  ASSERT_TRUE(std::regex_search(screen, m, line)) << screen;
  EXPECT_GT(std::stol(m[1].str()), 0);
  EXPECT_GT(std::stol(m[3].str()), 0);
  EXPECT_EQ(screen.find('\n'), std::string::npos) << "the progress stays on one line";
  EXPECT_EQ(screen.substr(screen.size() - 4), "\r\x1b[K") << "the line is cleared at the end";
  std::string report = read_text(out);
  EXPECT_TRUE(std::regex_match(
      report, std::regex("Enregistrement prog.avi : termine\n[0-9]+ images, [0-9]+,[0-9]{2} s\n")))
      << report;
}

namespace {

bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace

// Headless with a terminal on standard input, that terminal is the keyboard: put in
// non-canonical mode without echo for the show's run, so that one Esc byte (no Enter) ends the
// show at once; standard error says once how to end it, standard output stays empty; and the
// terminal's settings are put back on every way out: Esc, Ctrl+C typed, SIGTERM, SIGHUP, a
// recording's end, the stop that is not answered (the report's write waits for good).
TEST(ProgramEdges, TerminalKeyboardEndsTheShowAndIsPutBack) {
  struct Case {
    const char* what;
    std::vector<std::string> words;
    const char* typed;  // typed on the terminal once the show is up, or null
    int signal;         // sent once the show is up, or 0
    bool stuck;         // standard output a full pipe: the report waits for good
    int code;
    const char* out;  // standard output
  };
  const std::vector<std::string> live = {};
  const Case cases[] = {
      {"Esc", live, "\x1b", 0, false, 0, ""},
      {"Ctrl+C", live, "\x03", 0, false, 0, ""},
      {"SIGTERM", live, nullptr, SIGTERM, false, 0, ""},
      {"SIGHUP", live, nullptr, SIGHUP, false, 0, ""},
      {"a recording's end",
       {"/REC", "end.avi", "/FAST", "/TIME", "0:01"},
       nullptr,
       0,
       false,
       0,
       "Enregistrement end.avi : termine\n70 images, 1,00 s\n"},
      {"a stop not answered", {"/REC", "stuck.avi", "/FAST", "/TIME", "60:00"}, "\x1b", 0, true, 1, ""},
  };
  const std::string hint = "Esc or Ctrl+C ends the show\r\n";
  int n = 0;
  for (const Case& c : cases) {
    std::string dir = test_temp_path("keyboard" + std::to_string(n++));
    mkdir(dir.c_str(), 0755);
    int full = -1, full_reader = -1;
    size_t filled = 0;
    if (c.stuck) full_reader = full_pipe(&full, &filled);
    int master = -1, slave = -1;
    termios found{};
    TerminalSides sides;
    sides.input = true;
    sides.output = full;
    sides.keep = &slave;
    sides.found = &found;
    pid_t pid = launch_on_terminal(dir, c.words, &master, sides);
    ASSERT_GE(pid, 0) << c.what;
    if (full >= 0) close(full);
    auto start = std::chrono::steady_clock::now();
    auto seconds = [&] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::string screen;
    auto read_screen = [&](int wait_ms) {
      pollfd fd{master, POLLIN, 0};
      if (poll(&fd, 1, wait_ms) <= 0) return;
      char buffer[4096];
      ssize_t got = read(master, buffer, sizeof buffer);
      if (got > 0) screen.append(buffer, size_t(got));
    };
    int status = 0;
    bool ended = false;
    while (!ended && screen.find(hint) == std::string::npos && seconds() < 30) {
      read_screen(50);
      ended = waitpid(pid, &status, WNOHANG) == pid;
    }
    termios during{};
    tcgetattr(slave, &during);
    if (!ended) {
      EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u) << c.what << ": the terminal still in line mode";
      EXPECT_EQ(during.c_lflag & ISIG, found.c_lflag & ISIG) << c.what << ": Ctrl+C still signals";
    }
    double asked = seconds();
    if (c.typed) {
      ASSERT_EQ(write(master, c.typed, 1), 1);
    }
    if (c.signal) kill(pid, c.signal);
    while (!ended && seconds() < asked + 20) {
      read_screen(20);
      ended = waitpid(pid, &status, WNOHANG) == pid;
    }
    double took = seconds() - asked;
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    for (size_t had = std::string::npos; had != screen.size();) {  // what is left on the terminal
      had = screen.size();
      read_screen(0);
    }
    termios after{};
    tcgetattr(slave, &after);
    close(master);
    close(slave);
    std::string out = full_reader >= 0 ? drain(full_reader, filled) : read_text(dir + "/stdout.txt");
    if (full_reader >= 0) close(full_reader);
    ASSERT_TRUE(ended) << c.what << ": the show did not end; terminal [" << screen << "]";
    ASSERT_TRUE(WIFEXITED(status)) << c.what << ": ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), c.code) << c.what << "; terminal [" << screen << "]";
    EXPECT_TRUE(same_settings(after, found)) << c.what << ": the terminal's settings were not put back";
    EXPECT_EQ(screen.rfind(hint, 0), 0u) << c.what << ": [" << screen << "]";
    EXPECT_EQ(screen.find(hint, 1), std::string::npos) << c.what << ": said more than once";
    EXPECT_EQ(out, c.out) << c.what;
    if (c.words.empty()) {
      EXPECT_EQ(screen, hint) << c.what;
    }
    if (c.typed && !c.stuck) {
      EXPECT_LT(took, 1.0) << c.what << ": the key did not end the show at once";
    }
  }
}

// The real program when its files turn hostile or the process is stopped the hard way: data
// files that are FIFOs (an open or a read that would wait for good), stop requests while the
// show's thread is stuck in a system call, a terminal whose output was stopped with Ctrl+S,
// and a recording killed with SIGKILL.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "show/show.h"
#include "show/show_main.h"
#include "support/temp_files.h"
#include "tests/show/program_launch.h"

using namespace program_launch;
namespace fs = std::filesystem;

namespace {

uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The movi chunks of a recording, walked from the first one, while a whole chunk header and its
// data lie before `end`: their ids in order, and where the last whole one ends.
struct Walk {
  std::vector<std::string> ids;
  size_t end = 326;
};
Walk walk_chunks(const std::vector<uint8_t>& file, size_t end) {
  Walk w;
  size_t at = 326;
  while (at + 8 <= end) {
    uint32_t size = u32(file, at + 4);
    size_t next = at + 8 + size + (size & 1);
    if (next > end) break;
    w.ids.emplace_back(reinterpret_cast<const char*>(&file[at]), 4);
    at = next;
    w.end = at;
  }
  return w;
}

// Frames whose two chunks (00dc then 01wb) a walk holds whole.
uint32_t whole_frames(const Walk& w) {
  uint32_t frames = 0;
  for (size_t i = 0; i + 1 < w.ids.size() && w.ids[i] == "00dc" && w.ids[i + 1] == "01wb"; i += 2) frames++;
  return frames;
}

// ffprobe's duration of the file's container, in seconds; negative when it shows none.
double ffprobe_duration(const std::string& path) {
  std::string cmd = "ffprobe -v error -show_entries format=duration -of csv=p=0 '" + path + "' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char line[64] = {};
  bool got = std::fgets(line, sizeof line, p) != nullptr;
  pclose(p);
  if (!got || line[0] < '0' || line[0] > '9') return -1;
  return std::atof(line);
}

// A finished recording of `frames` frames: header counts and sizes, and an idx1 of 2 entries a
// frame after the movi list.
void expect_finished(const std::vector<uint8_t>& file, uint32_t frames, const std::string& what) {
  ASSERT_GE(file.size(), 334u) << what;
  EXPECT_EQ(u32(file, 4), file.size() - 8) << what << ": RIFF size";
  EXPECT_EQ(u32(file, 48), frames) << what << ": total frames";
  EXPECT_EQ(u32(file, 140), frames) << what << ": video length";
  EXPECT_EQ(u32(file, 264), frames * 315) << what << ": audio length";
  size_t idx1 = 322 + size_t(u32(file, 318));
  ASSERT_LE(idx1 + 8, file.size()) << what;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[idx1]), 4), "idx1") << what;
  EXPECT_EQ(u32(file, idx1 + 4), 32 * frames) << what << ": index entries";
  EXPECT_EQ(whole_frames(walk_chunks(file, idx1)), frames) << what;
}

}  // namespace

// Every data file replaced by a FIFO that nobody writes: the show opens none of them (each is
// told once on standard error, with the reason) and records the whole show as without its files.
// The Sun's palette stays, since the Sun's picture is read only once its palette was.
TEST(ProgramResilience, FifoInPlaceOfEveryDataFileStillGivesTheWholeShow) {
  std::string dir = test_temp_path("fifo_data");
  fs::create_directories(dir);
  fs::copy_file(DEMO, dir + "/demo");
  std::set<std::string> dos_names;
  for (const char* folder : {"audios", "images", "font2"}) {
    fs::create_directories(dir + "/" + folder);
    for (const auto& e : fs::directory_iterator(std::string(DEMO_BUILD_DIR) + "/" + folder)) {
      std::string name = e.path().filename().string(), to = dir + "/" + folder + "/" + name;
      if (name == "soleil.pal") {
        fs::copy_file(e.path(), to);
        continue;
      }
      ASSERT_EQ(mkfifo(to.c_str(), 0644), 0) << name;
      dos_names.insert(std::string(folder) + "\\" + name);
    }
  }
  ASSERT_GE(dos_names.size(), 19u);
  Launch l;
  l.program = dir + "/demo";
  l.environment = {"DEMO_VIDEO=none", "DEMO_AUDIO=none"};
  l.words = {"/REC", "show.avi", "/FAST"};
  l.limit_s = 400;
  Outcome r = launch(l, "fifo_data_run");
  ASSERT_TRUE(r.exited) << describe(r);
  EXPECT_EQ(r.code, 0) << describe(r);
  char frames[64];
  format_frame_report(show_passes_from(0), frames, sizeof frames);
  EXPECT_EQ(r.out, std::string("Enregistrement show.avi : termine\n") + frames);
  // One line for each file the show asked for; every file is asked for by some scene.
  std::set<std::string> told;
  std::istringstream lines(r.err);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    ASSERT_TRUE(
        std::regex_match(line, m,
                         std::regex("demo: cannot read ([a-z0-9]+\\\\[a-z0-9.]+) \\((/.*): a FIFO, not a "
                                    "regular file\\); the show runs without it")))
        << line;
    EXPECT_TRUE(told.insert(m[1].str()).second) << m[1].str() << " told twice";
    std::string host = m[1].str();
    std::replace(host.begin(), host.end(), '\\', '/');
    EXPECT_EQ(m[2].str(), dir + "/" + host);
  }
  EXPECT_EQ(told, dos_names);
  expect_finished(read_bytes(test_temp_path("fifo_data_run/show.avi")), show_passes_from(0), "whole show");
}

// A stop request while the show's thread waits in a system call that never returns (here the
// write of its report, into a pipe that is full and that nobody reads): the show cannot answer,
// so a few seconds after the request the process ends by itself, says so, exit code 1; the
// recording was closed whole before.
TEST(ProgramResilience, StopRequestEndsTheProcessWhateverBlocks) {
  struct Case {
    const char* what;
    int signal;  // 0: an Esc byte on standard input
  };
  const Case cases[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"Esc", 0}};
  int n = 0;
  for (const Case& c : cases) {
    std::string name = "stuck" + std::to_string(n++);
    Launch l;
    l.environment = {"DEMO_VIDEO=none", "DEMO_AUDIO=none"};
    l.words = {"/REC", "out.avi", "/FAST", "/TIME", "60:00"};
    l.stdout_full = true;
    l.stop_signal = c.signal;
    l.stop_after_ms = 1000;
    if (!c.signal) l.input = "\x1b";
    l.limit_s = 20;
    Outcome r = launch(l, name);
    double asked = c.signal ? 1.0 : 0.0;
    ASSERT_TRUE(r.exited) << c.what << ": " << describe(r);
    EXPECT_EQ(r.code, 1) << c.what << ": " << describe(r);
    EXPECT_EQ(r.out, "") << c.what << ": nothing reached the full pipe";
    EXPECT_EQ(r.err, "demo: the show did not stop within 3 s of the stop request: the process ends\n")
        << c.what;
    EXPECT_LT(r.seconds, asked + 8.0) << c.what;
    EXPECT_GE(r.seconds, asked + 3.0) << c.what << ": it ended before the guard's time";
    std::vector<uint8_t> file = read_bytes(test_temp_path(name + "/out.avi"));
    ASSERT_GE(file.size(), 326u) << c.what;
    expect_finished(file, u32(file, 48), std::string(c.what) + ": closed before the report");
  }
}

// Standard input flooded from the start: Esc bytes as fast as a pipe takes them, or random
// bytes (an Esc among every few hundred). However fast the input comes, the show starts, and
// the first Esc ends it through its usual path: the recording closed whole, its report, exit 0.
TEST(ProgramResilience, EscFloodOnStdinEndsTheShowThroughItsPath) {
  struct Case {
    const char* what;
    std::string input_path;  // empty: the pipe below
  };
  const Case cases[] = {{"/dev/urandom", "/dev/urandom"}, {"yes Esc", ""}};
  int n = 0;
  for (const Case& c : cases) {
    std::string name = "flood" + std::to_string(n++);
    std::string dir = test_temp_path(name);
    fs::create_directories(dir);
    Outcome r;
    if (!c.input_path.empty()) {
      Launch l;
      l.environment = {"DEMO_VIDEO=none", "DEMO_AUDIO=none"};
      l.words = {"/REC", "flood.avi", "/FAST"};
      l.input_path = c.input_path;
      l.limit_s = 30;
      r = launch(l, name);
    } else {
      std::string cmd = "cd " + dir +
                        " && yes \"$(printf '\\033')\" | DEMO_VIDEO=none DEMO_AUDIO=none timeout 30 " + DEMO +
                        " /REC flood.avi /FAST >stdout.txt 2>stderr.txt";
      int status = std::system(cmd.c_str());
      r.exited = WIFEXITED(status) && WEXITSTATUS(status) != 124;
      r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      r.out = read_text(dir + "/stdout.txt");
      r.err = read_text(dir + "/stderr.txt");
    }
    ASSERT_TRUE(r.exited) << c.what << ": " << describe(r);
    EXPECT_EQ(r.code, 0) << c.what << ": " << describe(r);
    EXPECT_EQ(r.err, "") << c.what;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(
        r.out, m, std::regex("Enregistrement flood.avi : termine\n([0-9]+) images, [0-9]+,[0-9]{2} s\n")))
        << c.what << ": " << r.out;
    uint32_t frames = uint32_t(std::stoul(m[1].str()));
    EXPECT_LT(frames, 24975u) << c.what << ": the Esc did not end it";
    expect_finished(read_bytes(dir + "/flood.avi"), frames, c.what);
  }
}

// SIGHUP, the terminal closed under a running recording: a stop request like SIGTERM, so the
// file is closed with its index and its report is written (exit 0). A process started to
// outlive its terminal (nohup, SIGHUP ignored) keeps it ignored and records on to its end.
TEST(ProgramResilience, HangupClosesTheRecording) {
  struct Case {
    const char* what;
    bool nohup;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"SIGHUP", false, {"/REC", "hup.avi", "/FAST", "/TIME", "60:00"}},
      {"SIGHUP under nohup", true, {"/REC", "hup.avi", "/TIME", "0:03"}},  // paced: 3 s
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string name = "hangup" + std::to_string(n++);
    Launch l;
    l.environment = {"DEMO_VIDEO=none", "DEMO_AUDIO=none"};
    l.words = c.words;
    if (c.nohup) {
      l.program = "/usr/bin/nohup";
      l.words.insert(l.words.begin(), DEMO);
    }
    l.stop_signal = SIGHUP;
    l.stop_after_ms = 1000;
    l.limit_s = 30;
    Outcome r = launch(l, name);
    ASSERT_TRUE(r.exited) << c.what << ": " << describe(r);
    EXPECT_EQ(r.code, 0) << c.what << ": " << describe(r) << " (129 is death by SIGHUP)";
    long frames = report_frames(r.out);
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "Enregistrement hup.avi : termine\n") << c.what;
    if (c.nohup) {
      EXPECT_EQ(frames, 3 * 70) << c.what << ": recorded to its end";
    } else {
      EXPECT_GT(frames, 0) << c.what;
      EXPECT_LT(frames, 60 * 60 * 70) << c.what << ": the hangup ended it";
    }
    if (frames >= 0) expect_finished(read_bytes(test_temp_path(name + "/hup.avi")), uint32_t(frames), c.what);
  }
}

// The frames the last progress line on a terminal's screen counts (-1 before the first).
static long progress_frames(const std::string& screen) {
  const size_t at = screen.rfind("\rEnregistrement : ");
  if (at == std::string::npos) return -1;
  return std::strtol(screen.c_str() + at + 18, nullptr, 10);
}

// A terminal whose output was stopped (Ctrl+S) while a recording shows its progress there:
// the show's thread waits in its write for good. A stop request then closes the recording
// between two frames, with its index and header (and the frames in flight, as far as their
// time allows), prints the report and ends the process; in either format, with one encoder
// worker and with three.
TEST(ProgramResilience, FrozenTerminalThenStopClosesTheRecording) {
  for (auto [format, jobs] : FORMATS_AND_JOBS) {
    SCOPED_TRACE(std::string(*format ? format : "default") + ", DEMO_JOBS " + jobs);
    std::string dir = test_temp_path(std::string(*format ? "frozen_compact" : "frozen") + jobs);
    fs::create_directories(dir);
    std::string out = dir + "/stdout.txt";
    int master = -1;
    std::vector<std::string> words = {"/REC", "frozen.avi", "/TIME", "60:00"};
    if (*format) words.push_back(format);
    setenv("DEMO_JOBS", jobs, 1);  // the program started on the terminal takes our environment
    pid_t pid = launch_on_terminal(dir, words, &master);
    unsetenv("DEMO_JOBS");
    ASSERT_GE(pid, 0);
    auto start = std::chrono::steady_clock::now();
    auto seconds = [&] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::string screen;
    int status = 0;
    bool frozen = false, stopped = false, ended = false;
    double stopped_at = 0;
    while (!ended) {
      pollfd fd{master, POLLIN, 0};
      if (!frozen && poll(&fd, 1, 50) > 0) {
        char buffer[4096];
        ssize_t got = read(master, buffer, sizeof buffer);
        if (got > 0) screen.append(buffer, size_t(got));
      }
      if (frozen) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      // Frozen once the progress line counts some frames recorded, however slowly they come.
      if (!frozen && progress_frames(screen) > 35) {
        ASSERT_EQ(write(master, "\x13", 1), 1);  // Ctrl+S: the terminal takes no more output
        frozen = true;
        stopped_at = seconds() + 1.0;  // the next progress line is due within a quarter second
      }
      if (frozen && !stopped && seconds() >= stopped_at) {
        kill(pid, SIGTERM);
        stopped = true;
        stopped_at = seconds();
      }
      ended = waitpid(pid, &status, WNOHANG) == pid;
      if (!ended && seconds() > 40) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        close(master);
        FAIL() << "the process did not end (frozen " << frozen << ", stopped " << stopped << ")";
      }
    }
    close(master);
    ASSERT_TRUE(stopped) << "it ended before the stop request";
    EXPECT_LT(seconds() - stopped_at, 8.0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::string report = read_text(out);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(
        report, m, std::regex("Enregistrement frozen.avi : termine\n([0-9]+) images, [0-9]+,[0-9]{2} s\n")))
        << report;
    uint32_t frames = uint32_t(std::stoul(m[1].str()));
    EXPECT_GT(frames, 35u);
    EXPECT_LT(frames, 60u * 70);
    expect_finished(read_bytes(dir + "/frozen.avi"), frames, "closed by the rescue");
    if (have_ffprobe()) {
      EXPECT_EQ(ffprobe_frames(dir + "/frozen.avi"), long(frames));
    }
  }
}

// A recording killed with SIGKILL: no index and no close, but the header was made true every
// second of recorded time, so the file says how long it is (ffprobe shows the duration) and
// holds at most about a second more than it says; in either format, with one encoder worker
// and with three.
TEST(ProgramResilience, KilledRecordingPlaysWithItsLength) {
  for (auto [format, jobs] : FORMATS_AND_JOBS) {
    SCOPED_TRACE(std::string(*format ? format : "default") + ", DEMO_JOBS " + jobs);
    Launch l;
    l.environment = {"DEMO_VIDEO=none", "DEMO_AUDIO=none", std::string("DEMO_JOBS=") + jobs};
    l.words = {"/REC", "killed.avi", "/FAST", "/TIME", "60:00"};
    if (*format) l.words.push_back(format);
    l.stop_signal = SIGKILL;
    // Killed once it has recorded a few seconds, however slowly the machine records them.
    l.stop_when_file = "killed.avi";
    l.stop_when_frames = 3 * 70;
    std::string name = std::string(*format ? "killed_compact" : "killed") + jobs;
    Outcome r = launch(l, name);
    ASSERT_EQ(r.code, 128 + SIGKILL) << describe(r);
    std::vector<uint8_t> file = read_bytes(test_temp_path(name + "/killed.avi"));
    ASSERT_GE(file.size(), 326u);
    uint32_t frames = u32(file, 48);
    ASSERT_GT(frames, 0u) << "the header was never made true";
    EXPECT_EQ(frames % 70, 0u) << "made true after whole seconds";
    EXPECT_EQ(u32(file, 140), frames);
    EXPECT_EQ(u32(file, 264), frames * 315);
    size_t movi_end = 322 + size_t(u32(file, 318));
    EXPECT_EQ(u32(file, 4), movi_end - 8) << "RIFF and movi end together";
    ASSERT_LE(movi_end, file.size());
    Walk counted = walk_chunks(file, movi_end);
    EXPECT_EQ(counted.end, movi_end) << "the movi list ends after a whole chunk";
    EXPECT_EQ(whole_frames(counted), frames) << "the movi list holds the frames the header counts";
    uint32_t held = whole_frames(walk_chunks(file, file.size()));
    EXPECT_GE(held, frames);
    EXPECT_LE(held, frames + 70) << "more than a second lost";
    if (have_ffprobe()) {
      EXPECT_NEAR(ffprobe_duration(test_temp_path(name + "/killed.avi")), frames / 70.0, 0.01);
    }
  }
  if (!have_ffprobe()) GTEST_SKIP() << "ffprobe not installed: the duration is not checked";
}

// The DEMO_AUDIO file's header counts what the file holds, whatever ends the show: made true
// in place every second of sound, so a process killed with SIGKILL leaves a file that plays up
// to its last second; and after a failed write (a file size limit) made true for the whole
// frames the file holds. ffmpeg decodes what the header says.
TEST(ProgramResilience, SoundFileHeaderTellsWhatTheFileHolds) {
  constexpr long RATE = 22050;
  constexpr long LIMIT = 100 * 1024;
  struct Case {
    const char* what;
    int signal;
    long stop_at;  // bytes in the file when the signal is sent
    rlim_t limit;
  };
  const Case cases[] = {
      {"SIGKILL", SIGKILL, 44 + 2 * RATE * 5 / 2, RLIM_INFINITY},
      {"file size limit", SIGTERM, LIMIT, rlim_t(LIMIT)},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string name = "sound_file" + std::to_string(n++);
    Launch l;
    l.environment = {"DEMO_VIDEO=none", "DEMO_AUDIO=" + test_temp_path(name + "/card.wav")};
    l.stop_signal = c.signal;
    l.stop_when_file = "card.wav";
    l.stop_when_bytes = c.stop_at;
    l.file_size_limit = c.limit;
    l.limit_s = 40;
    Outcome r = launch(l, name);
    ASSERT_TRUE(r.exited) << c.what << ": " << describe(r);
    std::vector<uint8_t> file = read_bytes(test_temp_path(name + "/card.wav"));
    ASSERT_GE(file.size(), 44u) << c.what;
    uint32_t data = u32(file, 40);
    EXPECT_EQ(u32(file, 4), 36 + data) << c.what << ": RIFF size";
    EXPECT_EQ(u32(file, 24), uint32_t(RATE)) << c.what;
    EXPECT_EQ(data % 2, 0u) << c.what;
    long frames = long(data / 2);
    if (c.signal == SIGKILL) {
      EXPECT_EQ(r.code, 128 + SIGKILL) << describe(r);
      EXPECT_GT(frames, 0) << "the header was never made true";
      EXPECT_EQ(frames % RATE, 0) << "made true after whole seconds";
      EXPECT_GE(file.size(), 44 + size_t(data));
      EXPECT_LT(file.size(), 44 + size_t(data) + 2 * RATE) << "more than a second lost";
    } else {
      EXPECT_EQ(r.code, 0) << describe(r);
      EXPECT_EQ(r.err, "demo: DEMO_AUDIO: cannot write " + test_temp_path(name + "/card.wav") +
                           ": the rest of the sound is not kept\n");
      EXPECT_LE(file.size(), size_t(LIMIT));
      EXPECT_EQ(file.size(), 44 + size_t(data)) << "the header counts every whole frame the file holds";
    }
    EXPECT_EQ(ffmpeg_wav_frames(test_temp_path(name + "/card.wav")), frames) << c.what;
  }
}

// The real program's compact recordings against its default ones, as ffmpeg decodes them: the
// same pictures (every frame, as rgb24) and the same sound, for the whole show (in the ordinary
// build), /TIME with /FADE and /SCENE n; the same bytes run after run; and mpv plays a span of
// one from its middle.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/recorder/ffmpeg_util.h"
#include "tests/recorder/recorder_test_util.h"
#include "support/temp_files.h"

using namespace rectest;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif

// Records with the program headless (/REC name /FAST and the words) in the scratch folder; its
// exit code, and the report in *report.
int record(const std::string& name, const std::string& words, std::string* report) {
  std::string out = test_temp_path(name + ".report");
  std::string command = "cd " + test_temp_dir() +
                        " && DEMO_VIDEO=none DEMO_AUDIO=none timeout 500 " DEMO_BUILD_DIR "/demo /REC " +
                        name + " /FAST " + words + " </dev/null >" + out + " 2>&1";
  int status = std::system(command.c_str());
  *report = read_text(out);
  remove(out.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What ffmpeg decodes: one hash line per video frame (as rgb24), or the md5 of the sound. On
// one thread: the show's small frames cost ffmpeg's threads more in handing them over than
// they save, and murmur3 hashes the pictures in less than half md5's time.
std::string decoded(const std::string& path, const char* what) {
  std::string errors;
  int status;
  std::string out =
      run("ffmpeg -nostdin -v warning -threads 1 -i '" + path + "' -filter_threads 1 " + what + " -", &errors,
          &status);
  EXPECT_EQ(status, 0) << path;
  EXPECT_EQ(without_layout_note(errors), "") << path << ": not even a warning";
  return out;
}
const char* const PICTURES = "-map 0:v -fps_mode passthrough -f framehash -hash murmur3 -pix_fmt rgb24";
const char* const SOUND = "-map 0:a -f md5";

// The frame lines of a framemd5 listing (its comment lines left out).
std::vector<std::string> frame_lines(const std::string& listing) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < listing.size()) {
    size_t end = listing.find('\n', at);
    if (end == std::string::npos) end = listing.size();
    if (listing[at] != '#') lines.push_back(listing.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// The bytes of a finished file's video chunks, as its index gives them.
uint64_t video_bytes(const std::string& path) {
  uint64_t total = 0;
  for (const Chunk& c : read_index(read_bytes(path)))
    if (c.id == "00dc") total += c.size;
  return total;
}

}  // namespace

TEST(CompactRecording, DecodesToTheDefaultRecordingsPicturesAndSound) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not on PATH";
  struct Case {
    const char* name;
    const char* words;
  };
  const Case cases[] = {{"timed", "/TIME 0:30 /FADE 0:05"}, {"scene13", "/SCENE 13"}, {"whole", ""}};
  for (const Case& c : cases) {
    // The sanitizers' build (its program some five times slower) leaves the whole show to the
    // ordinary build's run of this test; the two spans stand in.
    if (SANITIZED && std::string(c.name) == "whole") continue;
    SCOPED_TRACE(c.name);
    std::string plain = std::string(c.name) + "_default.avi", compact = std::string(c.name) + "_compact.avi";
    std::string plain_report, compact_report;
    int plain_code = -1, compact_code = -1;
    // Side by side: the two recordings share nothing but the program.
    std::thread other([&] { plain_code = record(plain, c.words, &plain_report); });
    compact_code = record(compact, std::string("/COMPACT ") + c.words, &compact_report);
    other.join();
    ASSERT_EQ(plain_code, 0) << plain_report;
    ASSERT_EQ(compact_code, 0) << compact_report;
    // The same report, but for the file's name.
    EXPECT_EQ(compact_report.substr(compact_report.find(" : ")),
              plain_report.substr(plain_report.find(" : ")));

    std::string plain_path = test_temp_path(plain), compact_path = test_temp_path(compact);
    std::vector<std::string> want, got;
    std::thread decoding([&] { want = frame_lines(decoded(plain_path, PICTURES)); });
    got = frame_lines(decoded(compact_path, PICTURES));
    decoding.join();
    ASSERT_GT(want.size(), 0u);
    ASSERT_EQ(got.size(), want.size());
    for (size_t f = 0; f < want.size(); f++) ASSERT_EQ(got[f], want[f]) << "frame " << f;
    std::string sound = decoded(plain_path, SOUND);
    EXPECT_NE(sound, "");
    EXPECT_EQ(decoded(compact_path, SOUND), sound);
    EXPECT_LT(video_bytes(compact_path) * 4, video_bytes(plain_path)) << "not compact";
    remove(plain_path.c_str());
    remove(compact_path.c_str());
  }
}

// Two runs of the same compact recording are the same file, byte for byte; and mpv, a player
// we did not write, plays a span of it from its middle (a seek to a key frame by the index).
TEST(CompactRecording, SameBytesEveryRunAndMpvPlaysIt) {
  std::string report[2];
  for (int run = 0; run < 2; run++)
    ASSERT_EQ(record("again" + std::to_string(run) + ".avi", "/COMPACT /SCENE 3 /TIME 0:12", &report[run]), 0)
        << report[run];
  std::vector<uint8_t> first = read_bytes(test_temp_path("again0.avi"));
  ASSERT_GT(first.size(), 326u);
  EXPECT_TRUE(first == read_bytes(test_temp_path("again1.avi"))) << "the two runs differ";
  if (std::system("command -v mpv >/dev/null 2>&1") != 0) GTEST_SKIP() << "mpv not installed";
  std::string errors;
  int status;
  std::string out = rectest::run(
      "timeout 60 mpv --no-config --vo=null --ao=null --untimed --msg-level=all=warn "
      "--start=6 --frames=140 '" +
          test_temp_path("again0.avi") + "'",
      &errors, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out + errors, "") << "mpv had something to say";
  for (int run = 0; run < 2; run++) remove(test_temp_path("again" + std::to_string(run) + ".avi").c_str());
}

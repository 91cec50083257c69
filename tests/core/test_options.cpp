// Command-line words and m:ss times.
#include "core/options.h"
#include "recorder/recorder.h"
#include "show/show_main.h"

#include <gtest/gtest.h>

#include <vector>

TEST(ParseTimeArg, Table) {
  struct Case {
    const char* text;
    unsigned seconds;
  };
  const Case cases[] = {{"1:30", 90}, {"90", 90},     {"0:90", 90}, {"2:", 120},
                        {":45", 45},  {"", 0},        {"1m", 0},    {"abc", 0},
                        {"1:3x", 0},  {"10:00", 600}, {"0:10", 10}, {"123:456", 123 * 60 + 456},
                        {"1:2:3", 0}};
  for (const Case& c : cases) EXPECT_EQ(parse_time_arg(c.text), c.seconds) << c.text;
}

namespace {

ProgramOptions parse(std::vector<const char*> words) {
  ProgramOptions options = {0, "DEMO.AVI", 0, 0, 3, 1, 0, 0};
  std::vector<char*> argv = {const_cast<char*>("demo")};
  for (const char* w : words) argv.push_back(const_cast<char*>(w));
  parse_options(int(argv.size()), argv.data(), &options);
  return options;
}

}  // namespace

TEST(ParseOptions, Table) {
  struct Case {
    std::vector<const char*> words;
    int recording;
    const char* path;
    int flags;
    unsigned time_limit;
    unsigned fade;
    int idle;
    int help = 0;
    int scene = 0;  // /SCENE's index
  };
  const Case cases[] = {
      {{}, 0, "DEMO.AVI", 0, 0, 3, 1},
      {{"/rec"}, 1, "DEMO.AVI", 0, 0, 3, 1},
      {{"/REC", "/FAST"}, 1, "DEMO.AVI", 1, 0, 3, 1},
      {{"/REC", "out.avi"}, 1, "out.avi", 0, 0, 3, 1},
      {{"/Rec", "out.avi", "/fAsT"}, 1, "out.avi", 1, 0, 3, 1},
      {{"/REC", "/TIME", "1:00", "/FADE", "0:05"}, 1, "DEMO.AVI", 0, 60, 5, 1},
      {{"/TIME", "30"}, 0, "DEMO.AVI", 0, 30, 3, 1},  // no effect without /REC
      {{"/REC", "/TIME", "abc"}, 1, "DEMO.AVI", 0, 0, 3, 1},
      {{"/REC", "/TIME", "1:3x"}, 1, "DEMO.AVI", 0, 0, 3, 1},
      {{"/REC", "/TIME", "/FAST"}, 1, "DEMO.AVI", 0, 0, 3, 1},  // the option word is swallowed
      {{"/REC", "/TIME"}, 1, "DEMO.AVI", 0, 0, 3, 1},
      {{"/FADE"}, 0, "DEMO.AVI", 0, 0, 3, 1},
      {{"/noidle"}, 0, "DEMO.AVI", 0, 0, 3, 0},
      {{"/NOIDLEX", "hello", "/"}, 0, "DEMO.AVI", 0, 0, 3, 1},
      {{"/REC", "/REC", "b.avi"}, 1, "b.avi", 0, 0, 3, 1},
      {{"/\xc9"}, 0, "DEMO.AVI", 0, 0, 3, 1},  // only A-Z fold
      // After /REC any word but an option word names the file, absolute paths included.
      {{"/REC", "/tmp/show.avi"}, 1, "/tmp/show.avi", 0, 0, 3, 1},
      {{"/REC", "/tmp/show.avi", "/FAST"}, 1, "/tmp/show.avi", 1, 0, 3, 1},
      {{"/REC", "/fast"}, 1, "DEMO.AVI", 1, 0, 3, 1},
      {{"/REC", "/Time", "0:10"}, 1, "DEMO.AVI", 0, 10, 3, 1},
      {{"/REC", "/fade", "2"}, 1, "DEMO.AVI", 0, 0, 2, 1},
      {{"/REC", "/NoIdle"}, 1, "DEMO.AVI", 0, 0, 3, 0},
      {{"/REC", "/rec", "a.avi"}, 1, "a.avi", 0, 0, 3, 1},
      {{"/REC", "/RECX"}, 1, "/RECX", 0, 0, 3, 1},
      {{"/REC", "/"}, 1, "/", 0, 0, 3, 1},
      {{"/REC", "/?"}, 1, "/?", 0, 0, 3, 1},  // the word after /REC is its file
      // Help words, anywhere a word is read as an option.
      {{"--help"}, 0, "DEMO.AVI", 0, 0, 3, 1, 1},
      {{"-h"}, 0, "DEMO.AVI", 0, 0, 3, 1, 1},
      {{"/?"}, 0, "DEMO.AVI", 0, 0, 3, 1, 1},
      {{"/REC", "x.avi", "--HELP"}, 1, "x.avi", 0, 0, 3, 1, 1},
      {{"-help"}, 0, "DEMO.AVI", 0, 0, 3, 1, 0},
      // /SCENE n, 1..13; anything else leaves the first scene.
      {{"/SCENE", "7"}, 0, "DEMO.AVI", 0, 0, 3, 1, 0, 6},
      {{"/scene", "13"}, 0, "DEMO.AVI", 0, 0, 3, 1, 0, 12},
      {{"/Scene", "007"}, 0, "DEMO.AVI", 0, 0, 3, 1, 0, 6},
      {{"/SCENE", "1"}, 0, "DEMO.AVI", 0, 0, 3, 1, 0, 0},
      {{"/SCENE", "0"}, 0, "DEMO.AVI", 0, 0, 3, 1, 0, 0},
      {{"/SCENE", "14"}, 0, "DEMO.AVI", 0, 0, 3, 1, 0, 0},
      {{"/SCENE", "4294967303"}, 0, "DEMO.AVI", 0, 0, 3, 1, 0, 0},  // 2^32 + 7 is no 7
      {{"/SCENE", "5x"}, 0, "DEMO.AVI", 0, 0, 3, 1, 0, 0},
      {{"/SCENE", "0:05"}, 0, "DEMO.AVI", 0, 0, 3, 1, 0, 0},
      {{"/SCENE"}, 0, "DEMO.AVI", 0, 0, 3, 1, 0, 0},
      {{"/SCENE", "/FAST"}, 0, "DEMO.AVI", 0, 0, 3, 1, 0, 0},  // swallowed, as after /TIME
      {{"/REC", "/SCENE", "9", "/FAST"}, 1, "DEMO.AVI", 1, 0, 3, 1, 0, 8},
      {{"/SCENE", "3", "/SCENE", "12"}, 0, "DEMO.AVI", 0, 0, 3, 1, 0, 11},
      // /COMPACT: the recorder's compact format, bit 2 of its flags; an option word, so it
      // ends /REC's file name.
      {{"/REC", "/COMPACT"}, 1, "DEMO.AVI", RECORDER_FLAG_COMPACT, 0, 3, 1},
      {{"/rec", "c.avi", "/compact", "/Fast"},
       1,
       "c.avi",
       RECORDER_FLAG_COMPACT | RECORDER_FLAG_FAST,
       0,
       3,
       1},
      {{"/Compact"}, 0, "DEMO.AVI", RECORDER_FLAG_COMPACT, 0, 3, 1},  // no effect without /REC
      {{"/REC", "/COMPACTX"}, 1, "/COMPACTX", 0, 0, 3, 1},
      {{"/TIME", "/COMPACT"}, 0, "DEMO.AVI", 0, 0, 3, 1},  // swallowed, as any word after /TIME
  };
  for (const Case& c : cases) {
    ProgramOptions o = parse(c.words);
    std::string words;
    for (const char* w : c.words) words += std::string(w) + " ";
    EXPECT_EQ(o.recording, c.recording) << words;
    EXPECT_STREQ(o.output_path, c.path) << words;
    EXPECT_EQ(o.recorder_flags, c.flags) << words;
    EXPECT_EQ(o.time_limit, c.time_limit) << words;
    EXPECT_EQ(o.fade_length, c.fade) << words;
    EXPECT_EQ(o.idle, c.idle) << words;
    EXPECT_EQ(o.help, c.help) << words;
    EXPECT_EQ(o.first_scene, c.scene) << words;
  }
}

// A /TIME of any size gives at least as many ticks as it says, up to the largest count: a
// product that wrapped would turn a huge limit into a short recording.
TEST(SecondsToTicks, Table) {
  struct Case {
    unsigned seconds;
    uint32_t ticks;
  };
  const Case cases[] = {{0, 0},
                        {1, 70},
                        {60, 4200},
                        {61356675, 4294967250u},
                        {61356676, 0xFFFFFFFFu},  // 4294967320 in 64 bits
                        {0xFFFFFFFFu, 0xFFFFFFFFu}};
  for (const Case& c : cases) EXPECT_EQ(seconds_to_ticks(c.seconds), c.ticks) << c.seconds;
}

TEST(RecordingReport, FrameLineAndResultTexts) {
  struct Case {
    unsigned long frames;
    const char* line;
  };
  const Case cases[] = {{1000, "1000 images, 14,28 s\n"},
                        {0, "0 images, 0,00 s\n"},
                        {24975, "24975 images, 356,78 s\n"},
                        {69, "69 images, 0,98 s\n"}};
  for (const Case& c : cases) {
    char line[64];
    format_frame_report(c.frames, line, sizeof line);
    EXPECT_STREQ(line, c.line);
  }
  EXPECT_STREQ(recorder_result_text(0), "termine");
  EXPECT_STREQ(recorder_result_text(4), "limite de 2 Go atteinte, fichier ferme");
  EXPECT_STREQ(recorder_result_text(7), "erreur d'ecriture (disque plein ?)");
  EXPECT_STREQ(recorder_result_text(-1), "erreur d'ecriture (disque plein ?)");
}

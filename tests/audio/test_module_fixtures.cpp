// The module player against real S3M files written by others (the shared fixtures folder):
// each loads and reaches its end or a loop, and its first 10 s sound like openmpt123's
// rendering (20 ms RMS envelope correlation and median level difference, printed per file).
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "audio/module_internal.h"
#include "tests/audio/module_wav.h"
#include "support/s3m_writer.h"
#include "support/temp_files.h"

static std::string fixture_dir() { return std::string(DEMO_SHARED_DIR) + "/fixtures/s3m"; }

static std::vector<std::string> fixture_files() {
  std::vector<std::string> names;
  DIR* d = opendir(fixture_dir().c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n.size() > 4 && n.substr(n.size() - 4) == ".s3m") names.push_back(n);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// Everything that decides what the song does next, taken at the start of a row: when it comes
// round again, the song has entered a loop it will repeat for ever.
static std::vector<int> row_state() {
  const ModuleSong& m = module_song;
  std::vector<int> s = {m.position, m.row, m.loop_row, m.loop_count, m.speed, m.tempo, m.global_volume};
  for (const ChannelMemory& c : m.memory) {
    s.push_back(c.loop_row);
    s.push_back(c.loop_count);
  }
  return s;
}

TEST(ModuleFixtures, EveryFileLoadsAndReachesItsEndOrLoop) {
  std::vector<std::string> names = fixture_files();
  if (names.empty()) GTEST_SKIP() << "no S3M fixtures in " << fixture_dir();
  for (const std::string& n : names) {
    module_init(22050);
    ASSERT_EQ(module_read((fixture_dir() + "/" + n).c_str()), 0) << n;
    ASSERT_TRUE(module_song.loaded) << n;
    std::set<std::vector<int>> seen;
    bool looped = false;
    // Ticks, rendering each one's frames; two hours of song is far beyond any fixture.
    std::vector<int16_t> frames(4096);
    for (uint64_t played = 0;
         module_song.playing && !module_song.wrapped && !looped && played < 22050ull * 7200;) {
      if (module_song.ticks_left == 0 && module_song.frames_left == 0)
        looped = !seen.insert(row_state()).second;
      uint32_t k = module_song.frames_left ? module_song.frames_left : 1;
      module_render(frames.data(), std::min<uint32_t>(k, 4096));
      played += k;
    }
    EXPECT_TRUE(module_song.wrapped || !module_song.playing || looped) << n << " neither ends nor loops";
    std::printf("%-46s %s at order %d row %d\n", n.c_str(),
                module_song.wrapped    ? "wraps"
                : !module_song.playing ? "stops"
                                       : "repeats a pattern loop",
                module_song.position, module_song.row);
    module_unload();
  }
}

// Files on which this player and openmpt123 follow the same rules; the others are listed with
// the behaviour that sets them apart (the reference players themselves disagree on some).
static const std::map<std::string, const char*> DIFFERENT = {
    {"mpt_test.s3m", "reference players disagree on flow control (20 min vs 3 s)"},
    {"wiki_PatternDelays.s3m", "S6x fine delays count only in extended (Schism) mode; references disagree"},
    {"wiki_weirdloop.s3m", "broken SBx loop; references disagree"},
    {"xmp_pattern_loop_imf.s3m", "Imago Orpheus loop rules; references disagree"},
    {"xmp_pattern_loop_mpt.s3m", "ModPlug loop rules; references disagree"},
    {"xmp_pattern_loop_st321.s3m", "classic loops keep their row when a loop ends: rows 0..5 repeat"},
    {"wiki_AmigaLimits.s3m", "the Amiga-limits header flag is not a mode of this player"},
    {"wiki_PeriodLimit.s3m", "periods near 64 alias differently with linear interpolation"},
    {"wiki_PeriodLimitUpper.s3m", "note periods above 7FFFh are not limited at the note"},
    {"wiki_NoCombinedSlidesOnFirstTick-Fast.s3m", "K/L with a fine slide do nothing in classic mode"},
    {"wiki_NoCombinedSlidesOnFirstTick-Normal.s3m",
     "L with note and instrument keeps the volume in classic mode"},
    {"wiki_PortaSmpChange.s3m", "G with note and instrument keeps the volume in classic mode"},
    {"wiki_OffsetLoopWraparound.s3m", "an offset past the sample end does not start it in classic mode"},
    {"wiki_OffsetPastSampleEnd.s3m",
     "an offset past a looped sample's end does not start it in classic mode"},
    {"wiki_OxxMemory.s3m", "a note without O starts at the sample's beginning"},
    {"wiki_ParamMemory.s3m", "H does not write the shared classic parameter memory"},
    {"wiki_PortaAfterArp.s3m",
     "classic arpeggio is built from the row's note, and E/F slide the period under it"},
    {"wiki_RetrigAfterNoteCut.s3m", "Q retriggers whenever an instrument is set, even after a note cut"},
    {"xmp_play_s3m_low_period_vibrato.s3m", "a classic period below 64 plays at 64 instead of stopping"},
};

// Files built to cancel to silence (two channels in opposite phase): the level compares what
// is left, which may only be quieter than the reference's.
static const std::set<std::string> CANCELLING = {"wiki_VibratoTypeChange.s3m"};

// The level our player should have against openmpt123 (sides summed). Both scale a channel by
// global, channel, sample and master volume alike (master 127 = a full-volume channel at full
// scale), but openmpt123 plays a module whose header clears the stereo bit (byte 51, bit 7)
// at 8/11 of that level, as Scream Tracker's mono output did; our player takes the master
// volume as it stands in either case, so it is 20 log10(11/8) = 2.77 dB louder there.
static double expected_level_db(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  uint8_t master = 0x80;
  if (std::fseek(f, 51, SEEK_SET) != 0 || std::fread(&master, 1, 1, f) != 1) master = 0x80;
  std::fclose(f);
  return (master & 0x80) ? 0.0 : 20.0 * std::log10(11.0 / 8.0);
}

// The volume chain on a module of our own: global volume 48 of 64, master 64 of 127, a sample
// at default volume 40 on a left channel and one at volume column 20 on a right channel. Its
// level matches openmpt123's (sides summed), 2.77 dB above it when the header says mono.
TEST(ModuleFixtures, VolumeChainMatchesTheReferencePlayer) {
  if (std::system("openmpt123 --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "openmpt123 not installed";
  struct Case {
    uint8_t master_byte;
    double expected_db;
  } cases[] = {{0x80 | 64, 0.0}, {64, 20.0 * std::log10(11.0 / 8.0)}};
  for (const Case& k : cases) {
    S3mModule m;
    m.global_volume = 48;
    m.master_volume = k.master_byte;
    m.channels[1] = 9;  // a right-hand channel
    S3mSample s = s3m_square(256, 64, true);
    s.volume = 40;
    m.samples.push_back(s);
    m.add(0, 0, S3mCell{0, s3m_note(0, 4), 1, -1, 0, 0});
    m.add(0, 0, S3mCell{1, s3m_note(7, 4), 1, 20, 0, 0});
    m.add(0, 63, S3mCell{0, 255, 0, -1, 'B', 0});
    std::string path = s3m_write(m, "module_volume_chain.s3m");
    std::vector<int16_t> ref = openmpt_render_file(path, 3, path + ".wav");
    ASSERT_FALSE(ref.empty());
    int r = -1;
    std::vector<int16_t> ours = module_render_file(path, 22050 * 3, &r);
    ASSERT_EQ(r, 0);
    module_unload();
    EnvelopeComparison c = compare_envelopes(ours, ref, 441);
    std::printf("master byte %02Xh: %.2f dB against openmpt123\n", k.master_byte, c.level_db);
    EXPECT_NEAR(c.level_db, k.expected_db, 0.5) << "master byte " << (int)k.master_byte;
  }
}

// The comparison counts the windows where one side alone sounds, so that a silent player
// against a loud reference is never taken for two silent ones.
TEST(EnvelopeComparison, OneSidedSoundIsCounted) {
  std::vector<int16_t> silence(22050, 0), tone(22050);
  for (size_t i = 0; i < tone.size(); i++) tone[i] = int16_t((i / 25) % 2 ? 8000 : -8000);
  EnvelopeComparison c = compare_envelopes(silence, tone, 441);
  EXPECT_EQ(c.loud_windows, 0);
  EXPECT_EQ(c.reference_only, 50);
  EXPECT_EQ(c.ours_only, 0);
  c = compare_envelopes(tone, silence, 441);
  EXPECT_EQ(c.ours_only, 50);
  c = compare_envelopes(silence, silence, 441);
  EXPECT_EQ(c.ours_only + c.reference_only + c.loud_windows, 0);
}

TEST(ModuleFixtures, SoundsLikeTheReferencePlayer) {
  std::vector<std::string> names = fixture_files();
  if (names.empty()) GTEST_SKIP() << "no S3M fixtures in " << fixture_dir();
  if (std::system("openmpt123 --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "openmpt123 not installed";
  std::printf("%-46s %7s %8s %6s %6s %6s  %s\n", "file", "corr", "dB", "expect", "wins", "loud", "note");
  for (const std::string& n : names) {
    std::string path = fixture_dir() + "/" + n;
    std::string out = test_temp_path("module_ref_" + n + ".wav");
    std::vector<int16_t> ref = openmpt_render_file(path, 10, out);
    ASSERT_FALSE(ref.empty()) << n;
    // openmpt123 fades the last 100 ms out when the song ends before 10 s: leave them out.
    if (ref.size() < 22050 * 10 && ref.size() > 4410) ref.resize(ref.size() - 2205);
    int r = -1;
    std::vector<int16_t> ours = module_render_file(path, 22050 * 10, &r);
    ASSERT_EQ(r, 0) << n;
    module_unload();
    EnvelopeComparison c = compare_envelopes(ours, ref, 441);
    const double expected = expected_level_db(path);
    // "Should stay silent" files that do, on both sides; one side alone sounding is a fault.
    bool both_silent = c.loud_windows == 0 && c.ours_only == 0 && c.reference_only == 0;
    bool cancelling = CANCELLING.count(n) != 0;
    auto different = DIFFERENT.find(n);
    std::printf("%-46s %7.3f %8.2f %6.2f %6d %6d  %s\n", n.c_str(), c.correlation, c.level_db, expected,
                c.windows, c.loud_windows,
                different != DIFFERENT.end() ? different->second
                : both_silent                ? "both silent"
                : cancelling                 ? "cancels to silence: the level is of the remainder"
                : expected != 0              ? "mono header: the reference plays it at 8/11"
                                             : "");
    if (different != DIFFERENT.end() || both_silent) continue;
    EXPECT_GT(c.loud_windows, 0) << n << ": only one player sounds (ours in " << c.ours_only
                                 << " windows, the reference in " << c.reference_only << ")";
    EXPECT_GE(c.correlation, 0.95) << n;
    if (cancelling)
      EXPECT_LE(c.level_db, 1.0) << n;
    else
      EXPECT_NEAR(c.level_db, expected, 1.0) << n;
  }
}

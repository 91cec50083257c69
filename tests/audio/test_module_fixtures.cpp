// The module player against real S3M files written by others (the shared fixtures folder; the
// tests are registered only where it exists): each loads and reaches its end or a loop, and
// its first 10 s sound like openmpt123's rendering (20 ms RMS envelope correlation and median
// level difference, printed per file).
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "tests/audio/module_files.h"

static std::string fixture_dir() { return std::string(DEMO_SHARED_DIR) + "/fixtures/s3m"; }

TEST(ModuleFixtures, EveryFileLoadsAndReachesItsEndOrLoop) {
  std::vector<std::string> names = s3m_files_in(fixture_dir());
  ASSERT_FALSE(names.empty()) << "no S3M files in " << fixture_dir();
  for (const std::string& n : names) {
    PlayedSong p = play_until_end_or_loop(fixture_dir() + "/" + n);
    ASSERT_EQ(p.result, 0) << n;
    EXPECT_TRUE(p.ended) << n << " neither ends nor loops";
    std::printf("%-46s %s at order %d row %d\n", n.c_str(), ending_text(p.ending), p.position, p.row);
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

TEST(ModuleFixtures, SoundsLikeTheReferencePlayer) {
  std::vector<std::string> names = s3m_files_in(fixture_dir());
  ASSERT_FALSE(names.empty()) << "no S3M files in " << fixture_dir();
  if (std::system("openmpt123 --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "openmpt123 not installed";
  std::printf("%-46s %7s %8s %6s %6s %6s  %s\n", "file", "corr", "dB", "expect", "wins", "loud", "note");
  for (const std::string& n : names) {
    ReferenceComparison r = compare_with_reference(fixture_dir() + "/" + n, 10);
    ASSERT_TRUE(r.rendered) << n;
    const EnvelopeComparison& c = r.envelope;
    // "Should stay silent" files that do, on both sides; one side alone sounding is a fault.
    bool both_silent = c.loud_windows == 0 && c.ours_only == 0 && c.reference_only == 0;
    bool cancelling = CANCELLING.count(n) != 0;
    auto different = DIFFERENT.find(n);
    std::printf("%-46s %7.3f %8.2f %6.2f %6d %6d  %s\n", n.c_str(), c.correlation, c.level_db, r.expected_db,
                c.windows, c.loud_windows,
                different != DIFFERENT.end() ? different->second
                : both_silent                ? "both silent"
                : cancelling                 ? "cancels to silence: the level is of the remainder"
                : r.expected_db != 0         ? "mono header: the reference plays it at 8/11"
                                             : "");
    if (different != DIFFERENT.end() || both_silent) continue;
    EXPECT_GT(c.loud_windows, 0) << n << ": only one player sounds (ours in " << c.ours_only
                                 << " windows, the reference in " << c.reference_only << ")";
    EXPECT_GE(c.correlation, 0.95) << n;
    if (cancelling)
      EXPECT_LE(c.level_db, 1.0) << n;
    else
      EXPECT_NEAR(c.level_db, r.expected_db, 1.0) << n;
  }
}

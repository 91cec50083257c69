// The module player on its own tracker modules (tests/audio/module_set.h), as the build wrote
// them into tests/modules/: the folder holds each one as it is built now, each loads and ends
// as it should, and each sounds like openmpt123's rendering of it: the 20 ms RMS envelopes
// correlate, the levels agree, and where one note sounds at a time the pitches agree window by
// window. Also the volume chain on a module of its own against openmpt123, and the
// comparisons' own cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/audio/module_files.h"
#include "tests/audio/module_set.h"
#include "support/temp_files.h"

static std::string module_path(const OwnModule& m) {
  return std::string(DEMO_TEST_MODULES_DIR) + "/" + m.name + ".s3m";
}

static bool have_openmpt123() { return std::system("openmpt123 --version >/dev/null 2>&1") == 0; }

TEST(OwnModules, TheBuildWroteEveryModuleAsItIsMadeNow) {
  std::vector<OwnModule> set = own_modules();
  ASSERT_FALSE(set.empty());
  EXPECT_EQ(s3m_files_in(DEMO_TEST_MODULES_DIR).size(), set.size()) << DEMO_TEST_MODULES_DIR;
  for (const OwnModule& m : set) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(read_bytes(module_path(m), &bytes)) << module_path(m);
    EXPECT_EQ(bytes, s3m_build(m.module)) << m.name;
  }
}

TEST(OwnModules, EveryFileLoadsAndEndsAsItShould) {
  for (const OwnModule& m : own_modules()) {
    PlayedSong p = play_until_end_or_loop(module_path(m));
    ASSERT_EQ(p.result, 0) << m.name;
    ASSERT_TRUE(p.ended) << m.name << " neither ends nor loops";
    EXPECT_EQ(p.ending, m.ending) << m.name << " " << ending_text(p.ending) << ", not "
                                  << ending_text(m.ending);
    std::printf("%-30s %s at order %d row %d\n", m.name.c_str(), ending_text(p.ending), p.position, p.row);
  }
}

// Every module of the set that follows rules both players share must sound alike: envelopes
// that correlate where the level moves, nearly every window within 1 dB (all but those where
// the players smooth a step differently), the same level, the same pitch where one note
// sounds; and none may be silent on either side, those that differ included.
TEST(OwnModules, SoundLikeTheReferencePlayer) {
  if (!have_openmpt123()) GTEST_SKIP() << "openmpt123 not installed";
  std::printf("%-30s %6s %6s %6s %6s %6s %6s %6s %6s %7s %7s %7s %7s\n", "module", "corr", "vary", "dB",
              "expect", "loud", "1dB", "6dB", "alone", "pitched", "25c", "5c", "median");
  for (const OwnModule& m : own_modules()) {
    ReferenceComparison r = compare_with_reference(module_path(m), 10);
    ASSERT_TRUE(r.rendered) << m.name;
    const EnvelopeComparison& c = r.envelope;
    std::printf("%-30s %6.3f %6.3f %6.2f %6.2f %6d %6d %6d %6d %7d %7d %7d %7.1f\n", m.name.c_str(),
                c.correlation, c.variation, c.level_db, r.expected_db, c.loud_windows, c.level_within,
                c.level_far, c.ours_only + c.reference_only, r.pitch.windows, r.pitch.within, r.pitch.close,
                r.pitch.median_cents);
    EXPECT_GT(c.loud_windows, c.windows / 2) << m.name << ": sounding in too few windows";
    if (!m.differs.empty()) {
      std::printf("%-30s differs: %s\n", "", m.differs.c_str());
      continue;
    }
    // Two windows at most where one player alone sounds or the two are more than 6 dB apart:
    // where a slide reaches a level one player rounds to silence a tick before the other.
    EXPECT_LE(c.ours_only + c.reference_only + c.level_far, 2)
        << m.name << ": one player alone sounds (ours in " << c.ours_only << " windows, the reference in "
        << c.reference_only << "), or far louder (in " << c.level_far << ")";
    if (c.variation >= 0.05) {  // the shape of a flat envelope is noise
      EXPECT_GE(c.correlation, 0.95) << m.name;
    }
    EXPECT_GE(c.level_within, c.loud_windows * 95 / 100) << m.name << ": levels apart";
    EXPECT_NEAR(c.level_db, r.expected_db, 0.5) << m.name;
    if (m.one_voice) {
      EXPECT_GT(r.pitch.windows, c.loud_windows * 3 / 4) << m.name << ": too few windows with a pitch";
      EXPECT_GE(r.pitch.within, r.pitch.windows * 95 / 100) << m.name << ": pitches a quarter tone apart";
      EXPECT_GE(r.pitch.close, r.pitch.windows * 95 / 100) << m.name << ": pitches 5 cents apart";
      EXPECT_LE(r.pitch.median_cents, 2.0) << m.name;
    }
  }
}

// The volume chain on a module of its own: global volume 48 of 64, master 64 of 127, a sample
// at default volume 40 on a left channel and one at volume column 20 on a right channel. Its
// level matches openmpt123's (sides summed), 2.77 dB above it when the header says mono.
TEST(OwnModules, VolumeChainMatchesTheReferencePlayer) {
  if (!have_openmpt123()) GTEST_SKIP() << "openmpt123 not installed";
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
    S3mCell left, right, end;
    left.note = s3m_note(0, 4);
    left.instrument = 1;
    right.channel = 1;
    right.note = s3m_note(7, 4);
    right.instrument = 1;
    right.volume = 20;
    end.command = 'B';
    m.add(0, 0, left);
    m.add(0, 0, right);
    m.add(0, 63, end);
    std::string path = s3m_write(m, "module_volume_chain.s3m");
    ReferenceComparison r = compare_with_reference(path, 3);
    ASSERT_TRUE(r.rendered);
    std::printf("master byte %02Xh: %.2f dB against openmpt123\n", k.master_byte, r.envelope.level_db);
    EXPECT_NEAR(r.envelope.level_db, k.expected_db, 0.5) << "master byte " << (int)k.master_byte;
    EXPECT_NEAR(r.expected_db, k.expected_db, 1e-9);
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

// The pitch follower on tones of known frequency: squares and sines, whole and fractional
// periods, and a half-window of silence that has no pitch; two tones a semitone apart are 100
// cents apart in every window.
TEST(PitchComparison, FollowsKnownTones) {
  const double pi = std::acos(-1.0);
  auto tone = [&](double hz, bool square, size_t n) {
    std::vector<int16_t> s(n);
    for (size_t i = 0; i < n; i++) {
      double v = std::sin(2 * pi * hz * double(i) / 22050.0 + 0.3);
      s[i] = int16_t(8000 * (square ? (v >= 0 ? 1 : -1) : v));
    }
    return s;
  };
  for (double hz : {180.0, 261.6, 440.0, 1234.5}) {
    for (bool square : {false, true}) {
      std::vector<int16_t> s = tone(hz, square, 441);
      EXPECT_NEAR(window_pitch_hz(s.data(), 441, 22050), hz, hz * 0.005)
          << hz << (square ? " square" : " sine");
    }
  }
  std::vector<int16_t> quiet(441, 0), low = tone(100.0, true, 441);
  EXPECT_EQ(window_pitch_hz(quiet.data(), 441, 22050), 0.0);
  EXPECT_EQ(window_pitch_hz(low.data(), 441, 22050), 0.0);  // two crossings: too few
  std::vector<int16_t> a = tone(440.0, true, 22050), b = tone(440.0 * std::pow(2.0, 1.0 / 12), true, 22050);
  PitchComparison same = compare_pitches(a, a, 441), apart = compare_pitches(a, b, 441);
  EXPECT_EQ(same.windows, 50);
  EXPECT_EQ(same.within, 50);
  EXPECT_EQ(apart.windows, 50);
  EXPECT_EQ(apart.within, 0);
  EXPECT_NEAR(apart.median_cents, 100.0, 3.0);
}

// Channel behaviour of the module player on modules built by the tests: volume slide decoding,
// retrigger codes, sample offsets past the end, de-click ramps, loop validity, arpeggio, the
// classic period floor, note cut and delay, reverse playback, the resonant filter's rules and
// the tables and pitch arithmetic built by their formulas.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/audio/module_test_util.h"

static const uint8_t C4 = 0x40;

// One instrument and the given cells in pattern 0; master volume 127 makes level = volume.
static S3mModule one_sample(const S3mSample& s, uint16_t version = 0x1320) {
  S3mModule m;
  m.version = version;
  m.samples.push_back(s);
  return m;
}

static std::vector<int16_t> render(uint32_t n) {
  std::vector<int16_t> out(n);
  module_render(out.data(), n);
  return out;
}

TEST(ModuleChannel, VolumeSlideDecode) {
  struct Case {
    uint16_t version, flags;
    char command;
    uint8_t info;
    int after_first_tick, after_row;
  } cases[] = {
      {0x1320, 0, 'D', 0x04, 32, 12},  {0x1320, 64, 'D', 0x04, 28, 8}, {0x1320, 0, 'D', 0x40, 32, 52},
      {0x1320, 0, 'D', 0x4F, 36, 36},  {0x1320, 0, 'D', 0xF4, 28, 28}, {0x1320, 0, 'D', 0x0F, 17, 0},
      {0x1320, 0, 'D', 0xF0, 47, 64},  {0x1320, 0, 'K', 0x4F, 32, 32}, {0x1320, 0, 'K', 0x0F, 32, 0},
      {0x4000, 64, 'D', 0x04, 32, 12}, {0x4000, 0, 'D', 0x4F, 36, 36}, {0x4000, 0, 'D', 0xF4, 28, 28},
      {0x4000, 0, 'D', 0x0F, 17, 0},   {0x4000, 0, 'D', 0x44, 32, 32}, {0x4000, 0, 'K', 0x4F, 36, 36},
  };
  for (const Case& c : cases) {
    S3mModule m = one_sample(s3m_constant(64, 200, true), c.version);
    m.flags = c.flags;
    m.add(0, 0, cell(0, C4, 1, 32, c.command, c.info));
    load_module(m, "module_slide.s3m");
    played_rows(1);
    EXPECT_EQ(module_song.channels[0].volume, c.after_first_tick) << c.command << std::hex << (int)c.info;
    played_rows(1);
    EXPECT_EQ(module_song.channels[0].volume, c.after_row) << c.command << std::hex << (int)c.info;
  }
}

TEST(ModuleChannel, RetriggerCodesScaleTheVolume) {
  struct Case {
    uint8_t info;
    int volume, want;
  } cases[] = {{0x51, 40, 24}, {0x51, 10, 0}, {0x61, 40, 25}, {0xF1, 40, 64}, {0xF1, 20, 40}, {0x91, 40, 41}};
  for (uint16_t version : {0x1320, 0x4000}) {
    for (const Case& c : cases) {
      S3mModule m = one_sample(s3m_constant(64, 200, true), version);
      m.add(0, 0, cell(0, C4, 1, c.volume, 'Q', c.info));
      load_module(m, "module_retrig.s3m");
      played_rows(1);
      EXPECT_EQ(module_song.channels[0].volume, c.volume);
      run_tick();  // interval 1: the first later tick retriggers
      EXPECT_EQ(module_song.channels[0].volume, c.want) << std::hex << (int)c.info << " " << version;
      EXPECT_EQ(module_song.channels[0].playing, 1);
    }
  }
}

TEST(ModuleChannel, OffsetPastTheSampleEnd) {
  for (uint16_t version : {0x1320, 0x4000}) {
    S3mModule m = one_sample(s3m_square(512, 16, false), version);
    m.add(0, 0, cell(0, C4, 1, -1, 'O', 0x03));  // 768 >= 512
    m.add(0, 2, cell(0, C4, 1, -1, 'O', 0x01));  // 256: plays from the middle
    load_module(m, "module_offset.s3m");
    std::vector<int16_t> out = render(2646);
    int sounding = 0;
    for (int16_t v : out) sounding += v != 0;
    EXPECT_EQ(module_song.channels[0].playing, 0) << version;
    if (version == 0x1320)
      EXPECT_EQ(sounding, 0);  // the sample never starts
    else
      EXPECT_LE(sounding, MODULE_DECLICK_FRAMES);  // it ends at once, with its ramp
    render(2646 + 1);
    EXPECT_EQ(module_song.channels[0].playing, 1) << version;
    EXPECT_GE(module_song.channels[0].pos, 256u);
  }
}

TEST(ModuleChannel, LevelJumpsOfEightRampOverThirtyTwoFrames) {
  for (int to : {48, 47, 32, 33}) {
    S3mModule m = one_sample(s3m_constant(1000, 255, true));
    m.add(0, 0, cell(0, C4, 1, 40));
    m.add(0, 1, cell(0, 255, 0, to));
    load_module(m, "module_declick.s3m");
    render(2646);  // row 0
    std::vector<int16_t> out = render(64);
    const int before = 4 * 40 * 127, after = 4 * to * 127;
    bool ramps = std::abs(to - 40) > 7;
    EXPECT_EQ(out[0], ramps ? before : after) << to;
    if (ramps) {
      EXPECT_EQ(out[16], before + (after - before) * 16 / 32) << to;
      EXPECT_NE(out[31], after);
    }
    EXPECT_EQ(out[32], after) << to;
  }
}

TEST(ModuleChannel, InvalidLoopsPlayUnlooped) {
  struct Case {
    bool loop;
    uint32_t begin, end;
    bool plays_on;
  } cases[] = {{true, 0, 100, true},  {true, 20, 60, true},  {true, 0, 200, false},
               {true, 50, 50, false}, {true, 60, 40, false}, {false, 0, 100, false}};
  for (const Case& c : cases) {
    S3mSample s = s3m_square(100, 10, c.loop);
    s.loop_begin = c.begin;
    s.loop_end = c.end;
    S3mModule m = one_sample(s);
    m.add(0, 0, cell(0, C4, 1));
    load_module(m, "module_loops.s3m");
    std::vector<int16_t> out = render(2646);  // 100 samples last 264 frames at C-4
    EXPECT_EQ(module_song.channels[0].playing, c.plays_on ? 1 : 0) << c.begin << ".." << c.end;
    EXPECT_EQ(out.back() != 0, c.plays_on);
  }
}

TEST(ModuleChannel, ClassicArpeggioFollowsTheRowsNote) {
  S3mModule m = one_sample(s3m_constant(64, 200, true));
  m.add(0, 0, cell(0, C4, 1, -1, 'E', 0x20));  // the period slides away from C-4 first
  m.add(0, 1, effect(0, 'J', 0x47));
  load_module(m, "module_arpeggio.s3m");
  played_rows(1);
  played_rows(1);
  EXPECT_NE(module_song.channels[0].period, note_period(0, 4, 8363));
  const uint32_t period_before = module_song.channels[0].period;
  const int semitones[3] = {0, 4, 7};
  for (int t = 0; t < 6; t++) {
    int k = semitones[t % 3];
    EXPECT_EQ(module_song.channels[0].step, period_to_step(note_period(k, 4, 8363))) << t;
    run_tick();
  }
  EXPECT_EQ(module_song.channels[0].period, period_before);  // arpeggio leaves the period alone
}

// A zero information recalls the parameter memory: classic mode shares one memory among D, E,
// F, I, J, K, L, Q, R and S; extended mode keeps D/K/L apart from E/F/G.
TEST(ModuleChannel, ParameterMemories) {
  struct Case {
    uint16_t version;
    char second;       // the command with information 0 on the row after D04
    int period_moved;  // classic period units
    int volume;
  } cases[] = {
      {0x1320, 'E', 5 * 4 * 4, 44},
      {0x4000, 'E', 0, 44},
      {0x1320, 'K', 0, 24},
      {0x4000, 'K', 0, 24},
  };
  for (const Case& c : cases) {
    S3mModule m = one_sample(s3m_constant(64, 200, true), c.version);
    m.add(0, 0, cell(0, C4, 1, -1, 'D', 0x04));
    m.add(0, 1, effect(0, c.second, 0x00));
    load_module(m, "module_memories.s3m");
    const uint32_t start = note_period(0, 4, 8363);
    played_rows(3);  // rows 0 and 1 done
    const int scale = c.version == 0x4000 ? 256 : 1;
    EXPECT_NEAR((double)module_song.channels[0].period - start, (double)c.period_moved * scale, 0)
        << std::hex << c.version << " " << c.second;
    EXPECT_EQ(module_song.channels[0].volume, c.volume) << std::hex << c.version << " " << c.second;
  }
}

// L continues a tone portamento at the speed of G's memory. In extended mode that memory is
// shared with E and F, so an E between the G and the L sets the L's speed; in classic mode G
// keeps its own memory.
TEST(ModuleChannel, ToneSlideSpeedOfL) {
  for (uint16_t version : {0x1320, 0x4000}) {
    const bool extended = version == 0x4000;
    S3mModule m = one_sample(s3m_constant(64, 200, true), version);
    m.add(0, 0, cell(0, C4, 1));
    m.add(0, 1, cell(0, 0x50, 0, -1, 'G', 0x08));  // toward C-5
    m.add(0, 2, effect(0, 'E', 0x01));
    m.add(0, 3, effect(0, 'L', 0x00));
    load_module(m, "module_l_speed.s3m");
    played_rows(4);  // up to the first tick of the L row
    const int64_t before = module_song.channels[0].period;
    played_rows(1);  // its five later ticks
    const int64_t moved = before - (int64_t)module_song.channels[0].period;
    const int scale = extended ? 256 : 1;
    const int64_t want = 5 * 4 * (extended ? 0x01 : 0x08) * scale;  // five later ticks
    EXPECT_NEAR((double)moved, (double)want, extended ? 5 * 32 : 0) << version;
  }
}

TEST(ModuleChannel, ClassicPeriodsStayAtOrAbove64) {
  struct Case {
    uint8_t note;
    char command;
    uint8_t info;
  } cases[] = {{0x7B, 'H', 0x8F}, {0x7B, 'U', 0x8F}, {0x9B, 'J', 0xCC}, {0x9B, 0, 0}, {0x7B, 'F', 0x01}};
  for (const Case& c : cases) {
    S3mModule m = one_sample(s3m_constant(64, 200, true));
    for (int r = 0; r < 8; r++)
      m.add(0, r, cell(0, r == 0 ? c.note : 255, r == 0 ? 1 : 0, -1, c.command, c.info));
    load_module(m, "module_period_floor.s3m");
    const uint32_t fastest = period_to_step(64);
    uint32_t highest = 0;
    for (int t = 0; t < 48; t++) {
      run_tick();
      if (module_song.channels[0].playing) highest = std::max(highest, module_song.channels[0].step);
    }
    EXPECT_LE(highest, fastest) << c.command;
    if (c.note == 0x9B) {
      EXPECT_EQ(highest, fastest);
    }
  }
}

TEST(ModuleChannel, NoteCutAndDelay) {
  for (uint16_t version : {0x1320, 0x4000}) {
    S3mModule m = one_sample(s3m_constant(5000, 200, true), version);
    m.add(0, 0, cell(0, C4, 1, -1, 'S', 0xC2));
    m.add(0, 1, cell(0, C4, 1, -1, 'S', 0xD3));
    load_module(m, "module_cut.s3m");
    played_rows(1);
    run_tick();
    EXPECT_EQ(module_song.channels[0].volume, 64);
    run_tick();
    if (version == 0x1320)
      EXPECT_EQ(module_song.channels[0].volume, 0);
    else
      EXPECT_EQ(module_song.channels[0].playing, 0);
    played_rows(1);  // row 1: the note waits for tick 3
    run_tick();
    run_tick();
    EXPECT_EQ(module_song.channels[0].pos, 0u);
    EXPECT_EQ(module_song.channels[0].volume, version == 0x1320 ? 0 : 64);
    run_tick();
    EXPECT_EQ(module_song.channels[0].playing, 1);
    EXPECT_EQ(module_song.channels[0].volume, 64);
  }
}

TEST(ModuleChannel, ReversePlayback) {
  S3mSample ramp;
  for (int i = 0; i < 256; i++) ramp.data.push_back((uint8_t)i);
  S3mModule m = one_sample(ramp, 0x4000);
  m.add(0, 0, cell(0, C4, 1, -1, 'S', 0x9F));
  load_module(m, "module_reverse.s3m");
  std::vector<int16_t> out = render(700);  // 256 samples at 0.379 per frame: 675 frames
  for (int i = 40; i < 600; i++) ASSERT_LE(out[i], out[i - 1]) << i;
  EXPECT_GT(out[40], 0);
  EXPECT_LT(out[600], 0);
  EXPECT_EQ(module_song.channels[0].playing, 0);
}

TEST(ModuleChannel, FilterOnAndOffRules) {
  S3mModule m = one_sample(s3m_constant(20000, 200, true), 0x4000);
  m.add(0, 0, cell(0, C4, 1, -1, 'Z', 0x7F));  // cutoff 127, resonance 0 on a note: off
  m.add(0, 1, cell(0, C4, 1, -1, 'Z', 0x40));  // on
  m.add(0, 2, effect(0, 'Z', 0x7F));           // no note: stays on
  m.add(0, 3, cell(0, C4, 1, -1, 'Z', 0x7F));  // with a note: off
  m.add(0, 4, effect(0, 'Z', 0x81));           // resonance alone turns it on
  m.add(0, 5, effect(0, 'Z', 0x80));           // resonance 0, cutoff 127, no note: stays on
  m.add(0, 6, cell(0, C4, 1));                 // a note with nothing to filter: off at trigger
  load_module(m, "module_filter.s3m");
  const int want[7] = {0, 1, 1, 0, 1, 1, 0};
  for (int r = 0; r < 7; r++) {
    played_rows(1);
    EXPECT_EQ(module_song.channels[0].filter_on, want[r]) << r;
    if (r == 1) {
      const ModuleChannel& ch = module_song.channels[0];
      EXPECT_NEAR(ch.fa + ch.fb + ch.fc, 4096, 2);  // unity gain at zero frequency
      std::vector<int16_t> out = render(2646 - 1);
      EXPECT_NEAR(out.back(), 4 * 64 * (200 - 128), 64);  // a steady level passes
    }
  }
}

TEST(ModuleChannel, TablesFollowTheirRules) {
  const ModuleTables& t = module_tables();
  EXPECT_EQ(t.fine[0], 1712u * 65536u);
  for (int k = 0; k + 1 < 12; k++)
    EXPECT_NEAR((double)t.fine[k] / t.fine[k + 1], std::pow(2.0, 1.0 / 12), 1e-7);
  EXPECT_EQ(t.cutoff[0], 2093);   // 1760 x 2^0.25
  EXPECT_EQ(t.cutoff[24], 4186);  // one octave up every 24 steps
  EXPECT_EQ(t.cutoff[48], 8372);
  EXPECT_EQ(t.cutoff[127], 81982);  // 5124 Hz
  EXPECT_EQ(t.damping[0], 65536);
  EXPECT_EQ(t.damping[80], 11654);  // 65536 x 10^-0.75
  EXPECT_EQ(t.damping[120], 4915);
  EXPECT_EQ(t.sine_classic[16], 127);
  EXPECT_EQ(t.sine_extended[48], -64);
  EXPECT_EQ(t.sine_classic[8], 90);  // 127 x sin(pi / 4) = 89.8

  module_song.extended = 0;
  module_song.rate = 22050;
  EXPECT_EQ(note_period(0, 4, 8363), 1712u);
  EXPECT_EQ(note_period(9, 5, 8363), 508u);   // 1016 / 2
  EXPECT_EQ(note_period(0, 4, 16726), 856u);  // twice the rate, half the period
  EXPECT_EQ(note_period(0, 11, 8363), 0u);
  EXPECT_EQ(period_to_step(1712), (uint32_t)((14317456ull << 16) / 1712 / 22050));
  module_song.extended = 1;
  EXPECT_EQ(note_period(0, 4, 8363), 1712u * 256u);
  for (int n = 0; n < 12; n++) {
    const uint32_t p = note_period(n, 5, 8363);
    const double hz = 3665268736.0 / p;
    EXPECT_NEAR(hz, std::round(hz), hz / p) << n;  // the period of a whole-hertz frequency
    EXPECT_NEAR(hz, 2 * 8363 * std::pow(2.0, n / 12.0), 1.0) << n;
  }
  EXPECT_EQ(glissando_period(note_period(1, 4, 8363) + 5, 8363), note_period(1, 4, 8363));
  module_song.extended = 0;
}

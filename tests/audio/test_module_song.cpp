// Song-level behaviour of the module player on modules built by the tests: header defaults and
// limits, mode selection, order lists, breaks, jumps, pattern loops, delays, tempo and global
// volume, the render loop's timing, and the public calls with sound off and on.
#include <gtest/gtest.h>

#include <cstdio>

#include "audio/mixer.h"
#include "tests/audio/module_test_util.h"
#include "support/temp_files.h"

// Speed 0 becomes 6, and so does 255 except under version 4050h, which keeps it. A tempo below 33
// becomes 125. The player holds global volume at twice the header's scale, capped at 128: 10 gives
// 20, while 65 and 255 both give 128. The master byte loses its top bit, so B0h gives 30h.
TEST(ModuleSong, HeaderDefaultsAndLimits) {
  struct Case {
    uint16_t version;
    uint8_t speed, tempo, global, master;
    int want_speed, want_tempo, want_global, want_master;
  } cases[] = {
      {0x1320, 0, 32, 64, 0xB0, 6, 125, 128, 0x30},
      {0x1320, 255, 33, 65, 127, 6, 33, 128, 127},
      {0x4050, 255, 255, 10, 0, 255, 255, 20, 0},
      {0x1320, 3, 0, 255, 48, 3, 125, 128, 48},
  };
  for (const Case& c : cases) {
    S3mModule m;
    m.version = c.version;
    m.speed = c.speed;
    m.tempo = c.tempo;
    m.global_volume = c.global;
    m.master_volume = c.master;
    load_module(m, "module_header.s3m");
    EXPECT_EQ(module_song.speed, c.want_speed);
    EXPECT_EQ(module_song.tempo, c.want_tempo);
    EXPECT_EQ(module_song.global_volume, c.want_global);
    EXPECT_EQ(module_song.master_volume, c.want_master);
  }
}

// Versions 4000h and 4FFFh select the extended mode, but 4100h does not, so the top digit alone
// does not decide it. Slides on the first tick come with version 1300h or with header flag 64;
// under 4000h that flag has no such effect.
TEST(ModuleSong, ModeFollowsTheTrackerVersion) {
  struct Case {
    uint16_t version, flags;
    int extended, first_tick;
  } cases[] = {
      {0x1300, 0, 0, 1}, {0x1320, 0, 0, 0}, {0x1320, 64, 0, 1}, {0x4000, 64, 1, 0},
      {0x4FFF, 0, 1, 0}, {0x4100, 0, 0, 0}, {0x3216, 0, 0, 0},  {0x5120, 0, 0, 0},
  };
  for (const Case& c : cases) {
    S3mModule m;
    m.version = c.version;
    m.flags = c.flags;
    load_module(m, "module_mode.s3m");
    EXPECT_EQ(module_song.extended, c.extended) << std::hex << c.version;
    EXPECT_EQ(module_song.first_tick_slides, c.first_tick) << std::hex << c.version;
  }
}

// At the default tempo 125 and speed 6 a tick is 22050 x 5 / (2 x 125) = 441 frames and a row 6 x
// 441 = 2646.
TEST(ModuleSong, TickAndRowTiming) {
  S3mModule m;
  m.orders = {0, 0, 255};
  load_module(m, "module_timing.s3m");
  std::vector<int16_t> buf(2646 * 2);
  module_render(buf.data(), 1);
  EXPECT_EQ(module_song.frames_per_tick, 441u);
  EXPECT_EQ(module_song.row, 1);  // the first row ran at once; the next one is due
  // Together with the single frame above this makes exactly one row of 2646 frames. The next row
  // must not start until a further frame is asked for, which pins the boundary to the frame.
  module_render(buf.data(), 2646 - 1);
  EXPECT_EQ(module_song.row, 1);
  module_render(buf.data(), 1);
  EXPECT_EQ(module_song.row, 2);
}

// An entry of 254 is skipped and 255 ends the list. The cases are a list with only skips before
// its end, one with no end mark at all, and one whose pattern 0 stands behind the end mark and so
// is not reached.
TEST(ModuleSong, OrderListWithoutPatternsLoadsButDoesNotPlay) {
  for (auto orders :
       {std::vector<uint8_t>{254, 254, 255}, std::vector<uint8_t>{254, 254}, std::vector<uint8_t>{255, 0}}) {
    S3mModule m;
    m.orders = orders;
    load_module(m, "module_no_orders.s3m");
    EXPECT_TRUE(module_song.loaded);
    EXPECT_FALSE(module_song.playing);
    // Filled with a nonzero value, so that the zeros below prove the renderer wrote every frame
    // and did not just return.
    std::vector<int16_t> buf(100, 77);
    module_render(buf.data(), 100);
    for (int16_t v : buf) ASSERT_EQ(v, 0);
  }
}

// The list has no 255, so its size ends it. Order 1 gives rows[0..63] and order 2 rows[64..69],
// where the break on row 5 leaves the list. Play resumes at order 1, not 0, because order 0 holds
// a skip mark.
TEST(ModuleSong, BreakInTheLastOrderWrapsAndRaisesTheFlag) {
  S3mModule m;
  m.orders = {254, 0, 1};
  m.add(1, 5, effect(0, 'C', 0x00));
  m.pattern_count = 2;
  load_module(m, "module_wrap.s3m");
  std::vector<std::pair<int, int>> rows = played_rows(64 + 6 + 1);
  EXPECT_EQ(rows[64], std::make_pair(2, 0));
  EXPECT_EQ(rows[69], std::make_pair(2, 5));
  EXPECT_EQ(rows[70], std::make_pair(1, 0));
  EXPECT_EQ(module_song.wrapped, 1);
}

// SB2 asks for two repeats after the first pass, hence three passes of 16 rows, 48 in all, between
// the 16 rows before the loop and row 32 after it. Classic and extended modes must agree here.
TEST(ModuleSong, PatternLoopPlaysRows16To31ThreeTimes) {
  for (uint16_t version : {0x1320, 0x4000}) {
    S3mModule m;
    m.version = version;
    m.add(0, 16, effect(3, 'S', 0xB0));
    m.add(0, 31, effect(3, 'S', 0xB2));
    load_module(m, "module_loop.s3m");
    std::vector<std::pair<int, int>> rows = played_rows(16 + 48 + 1);
    std::vector<std::pair<int, int>> want;
    for (int r = 0; r < 16; r++) want.emplace_back(0, r);
    for (int pass = 0; pass < 3; pass++)
      for (int r = 16; r < 32; r++) want.emplace_back(0, r);
    want.emplace_back(0, 32);
    EXPECT_EQ(rows, want) << std::hex << version;
  }
}

// The jump picks the order and the break the row, even from different channels. The break's
// parameter is read as decimal digits, so 10h means row 10, not 16. Without the break the jump
// lands on row 0.
TEST(ModuleSong, JumpAndBreakTogether) {
  for (bool with_break : {true, false}) {
    S3mModule m;
    m.orders = {0, 1, 1, 1, 1, 1, 1, 255};
    m.add(0, 2, effect(0, 'B', 5));
    if (with_break) m.add(0, 2, effect(1, 'C', 0x10));
    m.pattern_count = 2;
    load_module(m, "module_jump.s3m");
    std::vector<std::pair<int, int>> rows = played_rows(4);
    EXPECT_EQ(rows[3], std::make_pair(5, with_break ? 10 : 0));
  }
}

// SE2 plays row 0 three times, 3 x 3 ticks at speed 3, and the SE5 on the next channel is ignored.
// Row 1 takes its 3 ticks plus 4 fine ones, 16 in all.
TEST(ModuleSong, PatternDelaysCountTheFirstOnly) {
  S3mModule m;
  m.speed = 3;
  m.version = 0x4000;
  m.add(0, 0, effect(0, 'S', 0xE2));
  m.add(0, 0, effect(1, 'S', 0xE5));
  m.add(0, 1, effect(0, 'S', 0x64));  // fine delay: four extra ticks (extended mode)
  load_module(m, "module_delay.s3m");
  int ticks = 0;
  // The song's row already names the next row while the current one plays, so row 2 with no ticks
  // left marks the last tick of row 1.
  while (module_song.row < 2 || module_song.ticks_left != 0 || ticks == 0) {
    run_tick();
    ticks++;
    if (module_song.row == 2 && module_song.ticks_left == 0) break;
  }
  EXPECT_EQ(ticks, 3 * 3 + 3 + 4);
}

TEST(ModuleSong, TempoAndGlobalVolumeCommands) {
  S3mModule m;
  m.version = 0x4000;
  m.add(0, 0, effect(0, 'T', 0x05));  // tempo slide -5 per later tick
  m.add(0, 0, effect(1, 'W', 0x0A));  // global volume slide -10 per later tick
  m.add(0, 1, effect(0, 'T', 0x00));  // T memory: the same slide again
  m.add(0, 3, effect(0, 'T', 0x50));  // set 80
  m.add(0, 3, effect(1, 'V', 0x20));  // global volume 2 x 32
  load_module(m, "module_tempo.s3m");
  played_rows(1);  // each call ends after the first tick of the next row
  played_rows(1);
  // A row at speed 6 has five ticks after its first, and the slides act on those alone: 125 - 25 =
  // 100 and 128 - 50 = 78.
  EXPECT_EQ(module_song.tempo, 125 - 5 * 5);
  EXPECT_EQ(module_song.global_volume, 128 - 10 * 5);
  played_rows(1);
  EXPECT_EQ(module_song.tempo, 125 - 10 * 5);
  EXPECT_EQ(module_song.global_volume, 128 - 10 * 5);  // W's slide lasts one row
  played_rows(1);
  EXPECT_EQ(module_song.tempo, 80);
  EXPECT_EQ(module_song.global_volume, 64);
  // Integer division: 110250 / 160 gives 689 frames.
  EXPECT_EQ(module_song.frames_per_tick, 22050u * 5 / (2 * 80));

  S3mModule low;  // slides stop at their limits: tempo 32, global volume 0 and 128
  low.version = 0x4000;
  low.tempo = 40;
  low.global_volume = 10;
  // The first step would already take tempo 40 to 25, so it is held at 32. Global volume starts at
  // 2 x 10 = 20 and goes 5, then 0.
  low.add(0, 0, effect(0, 'T', 0x0F));
  low.add(0, 0, effect(1, 'W', 0x0F));
  low.add(0, 1, effect(1, 'W', 0xF0));
  load_module(low, "module_tempo_limits.s3m");
  played_rows(2);
  EXPECT_EQ(module_song.tempo, 32);
  EXPECT_EQ(module_song.global_volume, 0);
  played_rows(1);
  // Five steps of 15 up from 0 give 75.
  EXPECT_EQ(module_song.global_volume, 5 * 15 > 128 ? 128 : 5 * 15);

  S3mModule c;  // classic: T below 33 does nothing, V above 64 does nothing
  c.add(0, 0, effect(0, 'T', 0x20));
  c.add(0, 0, effect(1, 'V', 0x41));
  load_module(c, "module_tempo_classic.s3m");
  // Two rows, so that all of row 0's ticks have run before the values are checked.
  played_rows(2);
  EXPECT_EQ(module_song.tempo, 125);
  EXPECT_EQ(module_song.global_volume, 128);
}

// The reader tells its failures apart: 1 for a file it cannot open, 2 for one that ends too early,
// 3 for one that is not an S3M, 4 for a sample too large to allocate. None of them leaves a song
// loaded.
TEST(ModuleSong, ReaderResults) {
  module_init(22050);
  EXPECT_EQ(module_read(test_temp_path("no_such_module.s3m").c_str()), 1);
  std::vector<uint8_t> text(200, 'x');
  EXPECT_EQ(module_read(s3m_write_bytes(text, "module_text.s3m").c_str()), 3);
  // Cut at 46 bytes the file ends inside the 96-byte header; at 97 the header is whole, but the
  // order list after it is not.
  std::vector<uint8_t> good = s3m_build(S3mModule());
  EXPECT_EQ(
      module_read(
          s3m_write_bytes(std::vector<uint8_t>(good.begin(), good.begin() + 46), "module_short.s3m").c_str()),
      2);
  EXPECT_EQ(
      module_read(
          s3m_write_bytes(std::vector<uint8_t>(good.begin(), good.begin() + 97), "module_cut.s3m").c_str()),
      2);
  EXPECT_FALSE(module_song.loaded);
  S3mModule huge;
  huge.samples.push_back(s3m_constant(16, 200, false));
  huge.samples[0].length = 0x7FFFFFFF;  // a damaged header: no machine holds that
  EXPECT_EQ(module_read(s3m_write(huge, "module_huge.s3m").c_str()), 4);
  EXPECT_FALSE(module_song.loaded);
}

static int callbacks;
static void count_callback() { callbacks++; }

// Signed input moves to unsigned by adding 80h, so silence is 80h. 16-bit samples keep their high
// byte, and stereo is averaged into one channel: 10h and 30h become 90h and B0h, stored as A0h.
TEST(ModuleSong, SampleDataIsStoredAsUnsignedBytes) {
  S3mModule m;
  m.sample_format = 1;  // signed
  S3mSample s8;
  s8.data = {0x00, 0x7F, 0x80, 0xFF};
  S3mSample s16;  // 16-bit stereo: left 1000h, 8000h; right 3000h, 8000h
  s16.sixteen_bit = s16.stereo = true;
  // The length counts samples per channel, so two of them take 8 bytes: the whole left channel
  // first, then the right.
  s16.length = 2;
  s16.data = {0x00, 0x10, 0x00, 0x80, 0x00, 0x30, 0x00, 0x80};
  S3mSample cut;  // data shorter than its length: the rest is silence
  cut.length = 300;
  cut.data.assign(208, 0x10);  // a whole number of paragraphs, so the file ends with it
  m.samples = {s8, s16, cut};
  std::vector<uint8_t> bytes = s3m_build(m);
  bytes.resize(bytes.size() - 108);  // the file now ends after 100 of its samples
  module_init(22050);
  callbacks = 0;
  module_set_load_callback(count_callback);
  ASSERT_EQ(module_read(s3m_write_bytes(bytes, "module_formats.s3m").c_str()), 0);
  module_set_load_callback(nullptr);
  const ModuleInstrument* ins = module_song.instruments;
  EXPECT_EQ(std::vector<uint8_t>(ins[0].data, ins[0].data + 4),
            (std::vector<uint8_t>{0x80, 0xFF, 0x00, 0x7F}));
  EXPECT_EQ(std::vector<uint8_t>(ins[1].data, ins[1].data + 2),
            (std::vector<uint8_t>{(0x90 + 0xB0) / 2, 0x00}));
  ASSERT_EQ(ins[2].length, 300u);
  EXPECT_EQ(ins[2].data[99], 0x90);
  EXPECT_EQ(ins[2].data[100], 0x80);
  EXPECT_EQ(ins[2].data[299], 0x80);
  EXPECT_EQ(callbacks, 1 + 2 + 1);  // a block each, one per stored channel; the short one stops
}

TEST(ModuleSong, RenderWritesZerosWhenNothingPlays) {
  module_init(22050);
  module_unload();
  std::vector<int16_t> buf(1000, 1234);
  module_render(buf.data(), 1000);
  for (int16_t v : buf) ASSERT_EQ(v, 0);
}

// Sound off (no sound_init in this process yet), then on through the recording path.
TEST(ModuleSong, PublicCallsFollowTheSoundState) {
  S3mModule m;
  m.samples.push_back(s3m_constant(1000, 200, true));
  m.add(0, 0, cell(0, s3m_note(0, 4), 1));
  std::string path = s3m_write(m, "module_public.s3m");
  // Sound state is global to the process, so the first half holds only if nothing has turned sound
  // on before.
  ASSERT_FALSE(sound_enabled());
  EXPECT_EQ(module_load(path.c_str()), 1);
  EXPECT_EQ(module_start(path.c_str()), 1);
  module_play();
  module_pause();
  module_resume();
  module_fade_in(100);
  module_fade_out(100);
  module_free();
  EXPECT_EQ(module_is_playing(), 0);
  EXPECT_EQ(module_take_end_flag(), 0);
  EXPECT_FALSE(module_song.loaded);

  sound_init_for_recording();
  ASSERT_TRUE(sound_enabled());
  // The public loader has its own result codes: a missing file is 3 here against the reader's 1,
  // and a file that is no module 4 against 3.
  EXPECT_EQ(module_load(test_temp_path("no_such_module.s3m").c_str()), 3);
  EXPECT_EQ(module_load(s3m_write_bytes(std::vector<uint8_t>(100, 'x'), "module_text2.s3m").c_str()), 4);
  EXPECT_EQ(module_load(path.c_str()), 0);
  EXPECT_EQ(module_is_playing(), 0);  // loaded paused
  std::vector<int16_t> buf(441 * 4);
  module_render(buf.data(), (uint32_t)buf.size());
  for (int16_t v : buf) ASSERT_EQ(v, 0);
  module_play();
  EXPECT_EQ(module_is_playing(), 1);
  module_render(buf.data(), (uint32_t)buf.size());
  // The sample's constant 200 lies 72 above the centre 128, and 72 x 256 = 18432.
  EXPECT_EQ(buf.back(), 4 * 64 * (200 - 128));
  module_fade_out(0);
  module_render(buf.data(), (uint32_t)buf.size());
  EXPECT_EQ(buf.back(), 0);
  module_fade_in(1000);  // 22050 frames: half way after 25 ticks
  for (int i = 0; i < 25; i++) module_render(buf.data(), 441);
  // 25 ticks are 11025 of the 22050 frames; full level is 127, so half way is 63 after integer
  // division.
  EXPECT_EQ(module_song.fade_level, 127 * 441 * 25 / 22050);
  module_pause();
  EXPECT_EQ(module_is_playing(), 0);
  module_free();
  EXPECT_FALSE(module_song.loaded);

  // A song with no pattern to play still starts successfully; it just does not count as playing.
  S3mModule silent;
  silent.orders = {254, 255};
  EXPECT_EQ(module_start(s3m_write(silent, "module_public_silent.s3m").c_str()), 0);
  EXPECT_EQ(module_is_playing(), 0);
  sound_shutdown();
  EXPECT_EQ(module_is_playing(), 0);
}

// The card driver against the virtual Sound Blaster 16 and DMA controllers: BLASTER parsing,
// the bytes the card and the controllers receive, the interrupt wiring on both 8259s, and the
// play position at the counter's wrap.
#include <gtest/gtest.h>

#include "audio/mixer.h"
#include "audio/ring.h"
#include "audio/sb.h"
#include "platform/pc.h"
#include "platform/dma.h"
#include "platform/sb16.h"
#include "tests/audio/sound_support.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace sound_test;

namespace {

struct BlasterCase {
  const char* text;
  int result;
  int port, irq, dma8, dma16;
};

TEST(SoundCard, BlasterTable) {
  const BlasterCase cases[] = {
      {"A220 I5 D1 H5 T6", 0, 0x220, 5, 1, 5},
      {"A220 I5 D1 T4", 0, 0x220, 5, 1, -1},
      {"a240 i10 d3 h7", 0, 0x240, 10, 3, 7},
      {"A220 I5 D1 H", 0, 0x220, 5, 1, -1},
      {"A220 I5 D1 H4", 0, 0x220, 5, 1, -1},
      {"A220 I5 D1 H8", 0, 0x220, 5, 1, -1},
      {"A22000 I5 D1", 0, 0x2200, 5, 1, -1},
      {"  P330 A220   I7 D0 E620 M220", 0, 0x220, 7, 0, -1},
      {"A220 I5", 1, 0, 0, 0, 0},
      {"A220 I16 D1", 1, 0, 0, 0, 0},
      {"A220 I5 D4", 1, 0, 0, 0, 0},
      {"I5 D1 H5", 1, 0, 0, 0, 0},
      {"A I5 D1", 1, 0, 0, 0, 0},
      {"A220 I5 D1 I", 1, 0, 0, 0, 0},  // an empty I written again: not irq 0
      {"A220 I5 D1 I7", 0, 0x220, 7, 1, -1},
      {"", 1, 0, 0, 0, 0},
      // The timer's and the keyboard's lines: no card rather than a show that cannot stop.
      {"A220 I0 D1 H5", 1, 0, 0, 0, 0},
      {"A220 I1 D1 H5", 1, 0, 0, 0, 0},
      {"A220 I000 D1", 1, 0, 0, 0, 0},
      {"A220 I2 D1", 0, 0x220, 2, 1, -1},
  };
  start_machine(nullptr, false);
  for (const BlasterCase& c : cases) {
    SCOPED_TRACE(c.text);
    setenv("BLASTER", c.text, 1);
    ASSERT_EQ(sb_detect(), c.result);
    if (c.result != 0) continue;
    EXPECT_EQ(sb_config.port, c.port);
    EXPECT_EQ(sb_config.irq, c.irq);
    EXPECT_EQ(sb_config.dma8, c.dma8);
    EXPECT_EQ(sb_config.dma16, c.dma16);
    EXPECT_EQ(sb_config.irq_on_slave, c.irq >= 8 ? 1 : 0);
  }
  unsetenv("BLASTER");
  EXPECT_EQ(sb_detect(), 1) << "no BLASTER and no output: no defaults";
  start_machine(nullptr, true);
  EXPECT_EQ(sb_detect(), 0) << "the boot configuration provides BLASTER when an output exists";
  EXPECT_EQ(sb_config.port, 0x220);
  EXPECT_EQ(sb_config.dma16, 5);
}

std::vector<uint8_t> dsp_log() {
  uint8_t bytes[64];
  int n = sb16_dsp_log(bytes, 64);
  return std::vector<uint8_t>(bytes, bytes + n);
}

struct Wiring {
  const char* blaster;
  int bits;
  int channel;
  uint8_t vector;
  int irq;
  std::vector<uint8_t> dsp;  // reset's version query, the rate, the output command
};

class SoundCardWiring : public ::testing::TestWithParam<Wiring> {};

TEST_P(SoundCardWiring, PortsInterruptsAndShutdown) {
  const Wiring& w = GetParam();
  start_machine(w.blaster);
  InterruptHandler before = dos_get_vector(w.vector);
  ASSERT_EQ(sound_init(), 0);
  EXPECT_EQ(sound_output_bits(), w.bits);
  EXPECT_EQ(dsp_log(), w.dsp);

  // The controller holds what the driver programmed: single mode, increment, auto-initialise,
  // memory to device; the ring's address (in words on the 16-bit channels) and its length.
  DmaChannelState ch = dma_channel_state(w.channel);
  uint32_t a = sound_ring.dma_address;
  EXPECT_EQ(ch.mode, uint8_t(0x58 | (w.channel & 3)));
  EXPECT_EQ(ch.base_address, uint16_t(w.bits == 16 ? a / 2 : a));
  EXPECT_EQ(ch.page, uint8_t(a >> 16));
  EXPECT_EQ(ch.base_count, 8191);  // 16384 bytes in words, or 8192 bytes
  EXPECT_FALSE(ch.masked);

  Sb16Stats card = sb16_stats();
  EXPECT_EQ(card.rate, 22050u);
  EXPECT_EQ(card.block_units, 2048u);
  EXPECT_EQ(card.bits, w.bits);
  EXPECT_EQ(card.mixer_master, 0xFF);
  EXPECT_EQ(card.mixer_voice, 0xFF);

  EXPECT_EQ(dos_get_vector(w.vector), &sb_isr);
  uint16_t masks = pic_masks();
  EXPECT_EQ((masks >> w.irq) & 1, 0);
  if (w.irq >= 8) {
    EXPECT_EQ((masks >> 2) & 1, 0) << "cascade open on the master";
  }

  // Three blocks of 2048 frames: three interrupts, each acknowledged at the card and ended at
  // every controller on the way (nothing left in service).
  for (int i = 0; i < 3 * 2048 / 256 + 1; ++i) {
    advance_frames(256);
    sound_pump();
  }
  EXPECT_EQ(sound_ring.irq_count, 3u);
  EXPECT_EQ(sb16_stats().irqs_raised, 3u);
  EXPECT_EQ(pic_in_service(), 0);
  EXPECT_EQ(sound_underruns(), 0u);

  sb16_clear_dsp_log();
  sound_shutdown();
  std::vector<uint8_t> stop = dsp_log();
  ASSERT_EQ(stop.size(), 2u);
  EXPECT_EQ(stop[0], w.bits == 16 ? 0xD5 : 0xD0);
  EXPECT_EQ(stop[1], 0xE1) << "the stop resets the DSP";
  EXPECT_FALSE(sb16_stats().playing);
  EXPECT_TRUE(dma_channel_state(w.channel).masked);
  EXPECT_EQ((pic_masks() >> w.irq) & 1, 1);
  EXPECT_EQ(dos_get_vector(w.vector), before);
  uint32_t irqs = sound_ring.irq_count;
  advance_ms(500);
  EXPECT_EQ(sound_ring.irq_count, irqs);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SoundCardWiring,
    ::testing::Values(
        Wiring{"A220 I5 D1 H5 T6", 16, 5, 0x0D, 5, {0xE1, 0x41, 0x56, 0x22, 0xB6, 0x10, 0xFF, 0x07}},
        Wiring{"A220 I5 D1 T4", 8, 1, 0x0D, 5, {0xE1, 0x41, 0x56, 0x22, 0xC6, 0x00, 0xFF, 0x07}},
        Wiring{"a240 i10 d3 h7", 16, 7, 0x72, 10, {0xE1, 0x41, 0x56, 0x22, 0xB6, 0x10, 0xFF, 0x07}},
        Wiring{"A280 I7 D3", 8, 3, 0x0F, 7, {0xE1, 0x41, 0x56, 0x22, 0xC6, 0x00, 0xFF, 0x07}}),
    [](const ::testing::TestParamInfo<Wiring>& info) {
      return "irq" + std::to_string(info.param.irq) + "_dma" + std::to_string(info.param.channel);
    });

TEST(SoundCard, NoCardAtThePort) {
  start_machine("A220 I5 D1 H5");
  setenv("BLASTER", "A260 I5 D1 H5", 1);  // the card was set up at 220h
  EXPECT_EQ(sound_init(), 1);
  EXPECT_EQ(sound_output_bits(), 0);
}

// A DSP of version 3.02 standing in for the card: it answers the reset and the version query.
struct OldDsp {
  std::vector<uint8_t> out;
  bool in_reset = false;
};
OldDsp old_dsp;

uint8_t old_dsp_read(uint16_t port, MachineTime) {
  if (port == 0x22E) return old_dsp.out.empty() ? 0x7F : 0xFF;
  if (port == 0x22A && !old_dsp.out.empty()) {
    uint8_t b = old_dsp.out.front();
    old_dsp.out.erase(old_dsp.out.begin());
    return b;
  }
  return port == 0x22C ? 0x7F : 0xFF;
}

void old_dsp_write(uint16_t port, uint8_t value, MachineTime) {
  if (port == 0x226 && value == 1) old_dsp.in_reset = true;
  if (port == 0x226 && value == 0 && old_dsp.in_reset) old_dsp.out = {0xAA};
  if (port == 0x22C && value == 0xE1) old_dsp.out.insert(old_dsp.out.end(), {3, 2});
}

TEST(SoundCard, DspOlderThanFourIsRefused) {
  start_machine("A220 I5 D1 H5");
  old_dsp = OldDsp{};
  machine_map_ports(0x220, 0x22F, old_dsp_read, old_dsp_write);
  ASSERT_EQ(sb_detect(), 0);
  EXPECT_EQ(dsp_reset(), 0) << "the reset itself accepts any version";
  EXPECT_EQ(sb_config.dsp_major, 3);
  EXPECT_EQ(sb_config.dsp_minor, 2);
  InterruptHandler before = dos_get_vector(0x0D);
  EXPECT_EQ(sound_init(), 5);
  EXPECT_EQ(sound_output_bits(), 0);
  EXPECT_EQ(dos_get_vector(0x0D), before) << "nothing hooked for a refused card";
  EXPECT_EQ(sb_config.dos_selector, 0) << "no ring held";
}

TEST(SoundCard, NoConventionalMemoryForTheRing) {
  start_machine("A220 I5 D1 H5");
  uint16_t segment = 0, selector = 0;
  for (uint32_t paragraphs = 0x10000; paragraphs > 0; paragraphs /= 2)
    while (dpmi_alloc_dos_memory(paragraphs, &segment, &selector) == 0) {}
  InterruptHandler before = dos_get_vector(0x0D);
  EXPECT_EQ(sound_init(), 2);
  EXPECT_EQ(sound_output_bits(), 0);
  EXPECT_EQ(dos_get_vector(0x0D), before);
  EXPECT_FALSE(sb16_stats().playing);
  EXPECT_EQ(sound_init_for_recording(), 2);
  EXPECT_EQ(sound_output_bits(), 16) << "recording goes on with the mixer alone";
  EXPECT_FALSE(sound_live_card_recording());
  sound_shutdown();
}

// A BLASTER port the card cannot be set to leaves it at 220h rather than over another
// device's ports: the interrupt controller at 20h keeps working and the driver finds no DSP.
TEST(SoundCard, CardStaysOffOtherDevicesPorts) {
  start_machine("A20 I5 D1 H5");
  EXPECT_EQ(sb16_stats().port, 0x220);
  uint8_t mask = inportb(0x21);
  outportb(0x21, uint8_t(mask ^ 0x80));
  EXPECT_EQ(inportb(0x21), uint8_t(mask ^ 0x80));
  outportb(0x21, mask);
  EXPECT_EQ(sound_init(), 1);
}

// The count as the controller holds it at the wrap (FFFFh) is no position.
TEST(SoundCard, PlayPositionAtTheWrap) {
  for (bool wide : {true, false}) {
    SCOPED_TRACE(wide ? "16-bit" : "8-bit");
    start_machine(wide ? "A220 I5 D1 H5" : "A220 I5 D1");
    ASSERT_EQ(sound_init(), 0);
    uint32_t bytes = sound_ring.ring_bytes;
    advance_frames(1000);
    uint32_t p = sb_play_position();
    EXPECT_LT(p, bytes);
    EXPECT_EQ(p % (bytes / 8192), 0u);
    EXPECT_NEAR(double(p / (bytes / 8192)), 1000.0, 2.0);

    uint8_t count_port = wide ? 0xC6 : 0x03;
    outportb(wide ? 0xD8 : 0x0C, 0);
    outportb(count_port, 0xFF);
    outportb(count_port, 0xFF);
    EXPECT_EQ(sb_play_position(), bytes);
    SoundRing saved = sound_ring;
    EXPECT_FALSE(ring_update());
    EXPECT_EQ(sound_ring.play_pos, saved.play_pos);
    EXPECT_EQ(sound_ring.write_pos, saved.write_pos);
    sound_shutdown();
  }
}

// Count readings served one byte at a time (low, then high) in place of channel 5's counter.
std::vector<uint16_t> fake_counts;
size_t fake_byte = 0;
uint8_t fake_count_read(uint16_t, MachineTime) {
  uint16_t c = fake_counts[std::min(fake_byte / 2, fake_counts.size() - 1)];
  uint8_t b = (fake_byte & 1) ? uint8_t(c >> 8) : uint8_t(c);
  ++fake_byte;
  return b;
}

// A reading is trusted once it agrees with the one before it within 16; after four more the
// last one is taken as it is.
TEST(SoundCard, PlayPositionRereadsATornCount) {
  struct Case {
    std::vector<uint16_t> readings;
    uint32_t position;
  };
  const Case cases[] = {
      {{0x1234, 0x0F00, 0x0F05}, (8191 - 0x0F05) * 2},
      {{0x0F00, 0x0F0F}, (8191 - 0x0F0F) * 2},
      {{0x0100, 0x0200, 0x0300, 0x0400, 0x0500, 0x0010}, (8191 - 0x0500) * 2},
  };
  for (const Case& c : cases) {
    start_machine("A220 I5 D1 H5");
    ASSERT_EQ(sound_init(), 0);
    fake_counts = c.readings;
    fake_byte = 0;
    machine_map_ports(0xC6, 0xC6, fake_count_read, nullptr);
    EXPECT_EQ(sb_play_position(), c.position);
    EXPECT_EQ(fake_byte, 2 * std::min<size_t>(c.readings.size(), 5));
    sound_shutdown();
  }
}

// Every reading while the controller runs round the ring several times stays inside it.
TEST(SoundCard, PositionsStayInsideTheRing) {
  start_machine("A220 I5 D1 H5");
  ASSERT_EQ(sound_init(), 0);
  uint32_t last = 0;
  int wraps = 0;
  for (int i = 0; i < 4000; ++i) {
    advance_frames(7);
    uint32_t p = sb_play_position();
    ASSERT_LT(p, sound_ring.ring_bytes);
    if (p < last) ++wraps;
    last = p;
  }
  EXPECT_GE(wraps, 3);
  // The controller reloaded itself once per ring and counts down from there.
  DmaChannelState ch = dma_channel_state(5);
  uint64_t words = sb16_stats().frames_played;
  EXPECT_EQ(ch.terminal_counts, uint32_t(words / 8192));
  EXPECT_EQ(ch.current_count, uint16_t(8191 - words % 8192));
  sound_shutdown();
}

TEST(SoundCard, BufferAvoidsA64KLine) {
  start_machine(nullptr, false);
  uint16_t segment = 0, selector = 0;
  // Where the arena's first free block lies, then a pad that pushes the next block up to
  // 1E000h, so that its first 16384 bytes would cross 20000h.
  ASSERT_EQ(dpmi_alloc_dos_memory(1, &segment, &selector), 0);
  ASSERT_EQ(dpmi_free_dos_memory(selector), 0);
  uint32_t first = uint32_t(segment) * 16;
  ASSERT_LT(first, 0x1E000u);
  ASSERT_EQ(dpmi_alloc_dos_memory((0x1E000 - first) / 16, &segment, &selector), 0);
  uint32_t chosen = 0, base = 0;
  uint32_t r = dma_buffer_alloc(16384, &chosen, &base);
  ASSERT_EQ(base, 0x1E000u);
  EXPECT_EQ(r, chosen);
  EXPECT_EQ(chosen, base + 16384);
  EXPECT_EQ(chosen >> 16, (chosen + 16383) >> 16);
  dma_buffer_free();
  EXPECT_EQ(sb_config.dos_selector, 0);
  EXPECT_EQ(dma_buffer_alloc(0, &chosen, &base), 0u);
  EXPECT_EQ(dma_buffer_alloc(32769, &chosen, &base), 0u);
}

}  // namespace

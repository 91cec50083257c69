// The virtual PC's devices as the show's code sees them through ports and services: interrupt
// controllers, timer, DAC, BIOS time of day and ROM shapes, DPMI memory, DOS file names, the
// keyboard queue, and the frames the VGA hands to the window.
#include "core/clock.h"
#include "core/present.h"
#include "gfx/palette.h"
#include "platform/keyboard_controller.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/vga.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <vector>

#include "support/temp_files.h"

namespace {

constexpr MachineTime CLOCK = TIME_UNITS_PER_CLOCK;

void boot(bool display = false) {
  MachineConfig config{};
  config.simulated = true;
  config.display = display;
  machine_init(config);
}

std::vector<int> taken;
void record(int vector) { taken.push_back(vector); }
void on_vector_0d() { record(0x0D); }
void on_vector_0d_no_eoi() { record(0x0D); }
void on_vector_72() {
  record(0x72);
  outportb(0xA0, 0x20);
  outportb(0x20, 0x20);
}

}  // namespace

TEST(Pic, MaskEndOfInterruptAndCascade) {
  boot();
  taken.clear();
  dos_set_vector(0x0D, on_vector_0d_no_eoi);
  dos_set_vector(0x72, on_vector_72);
  dos_set_vector(0x08, [] { outportb(0x20, 0x20); });  // keep the timer quiet

  pic_raise_irq(5);  // masked at boot: held, not taken
  machine_sim_advance(CLOCK);
  EXPECT_TRUE(taken.empty());
  outportb(0x21, uint8_t(inportb(0x21) & ~0x20));  // unmask: taken at once
  EXPECT_EQ(taken, std::vector<int>{0x0D});
  pic_raise_irq(5);  // still in service (no end of interrupt): not taken again
  machine_sim_advance(CLOCK);
  EXPECT_EQ(taken.size(), 1u);
  EXPECT_EQ(pic_in_service() & 0x20, 0x20);
  outportb(0x20, 0x20);  // end of interrupt: the held request follows
  EXPECT_EQ(taken.size(), 2u);
  outportb(0x20, 0x20);

  // Line 10 on the slave reaches the processor through master line 2, with both masks open.
  pic_raise_irq(10);
  machine_sim_advance(CLOCK);
  EXPECT_EQ(taken.size(), 2u);
  outportb(0xA1, uint8_t(inportb(0xA1) & ~0x04));
  EXPECT_EQ(taken.back(), 0x72);
  EXPECT_EQ(pic_in_service(), 0);

  // A line in service holds back lower lines but not higher ones.
  dos_set_vector(0x0D, on_vector_0d);
  outportb(0x21, uint8_t(inportb(0x21) & ~0x20));
  taken.clear();
  cpu_disable_interrupts();
  pic_raise_irq(5);
  pic_raise_irq(10);
  cpu_enable_interrupts();
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0], 0x72);  // line 2 outranks line 5
  EXPECT_EQ(taken[1], 0x0D);
}

TEST(Bios, IrqNineReachesTheIrqTwoVector) {
  boot();
  taken.clear();
  dos_set_vector(0x0A, [] {
    record(0x0A);
    outportb(0x20, 0x20);
  });
  pic_raise_irq(9);
  machine_sim_advance(CLOCK);
  EXPECT_EQ(taken, std::vector<int>{0x0A});
  EXPECT_EQ(pic_in_service(), 0);
}

TEST(Pit, ModeTwoCountsLatchesAndGate) {
  boot();
  machine_sim_set_port_cost(0);
  outportb(0x61, 0x01);  // gate channel 2 on
  outportb(0x43, 0xB4);  // channel 2, low/high, mode 2
  outportb(0x42, 100);
  outportb(0x42, 0);
  auto read2 = [] {
    outportb(0x43, 0x80);
    uint8_t low = inportb(0x42);
    return uint16_t(low | (inportb(0x42) << 8));
  };
  EXPECT_EQ(read2(), 100);
  machine_sim_advance(30 * CLOCK);
  EXPECT_EQ(read2(), 70);
  machine_sim_advance(75 * CLOCK);  // 105 clocks: reloaded after 100
  EXPECT_EQ(read2(), 95);
  // The latch holds its value until both bytes are read, however the counter moves.
  outportb(0x43, 0x80);
  machine_sim_advance(10 * CLOCK);
  uint8_t low = inportb(0x42);
  machine_sim_advance(10 * CLOCK);
  EXPECT_EQ(low | (inportb(0x42) << 8), 95);
  // Gate low holds the count.
  outportb(0x61, 0x00);
  uint16_t held = read2();
  machine_sim_advance(50 * CLOCK);
  EXPECT_EQ(read2(), held);
  // Mode 0 keeps counting down past zero.
  outportb(0x43, 0x30);
  outportb(0x40, 10);
  outportb(0x40, 0);
  machine_sim_advance(25 * CLOCK);
  outportb(0x43, 0x00);
  low = inportb(0x40);
  EXPECT_EQ(uint16_t(low | (inportb(0x40) << 8)), uint16_t(10 - 25));
}

TEST(Dac, AutoIncrementWrapAndSixBits) {
  boot();
  outportb(0x3C8, 255);
  const uint8_t values[6] = {1, 2, 0xFF, 4, 5, 6};
  for (uint8_t v : values) outportb(0x3C9, v);  // entry 255, then entry 0
  outportb(0x3C7, 255);
  uint8_t back[6];
  for (uint8_t& v : back) v = inportb(0x3C9);
  EXPECT_EQ(back[0], 1);
  EXPECT_EQ(back[2], 0x3F);  // only six bits are kept
  EXPECT_EQ(back[3], 4);
  EXPECT_EQ(back[5], 6);
}

TEST(Bios, DefaultPaletteAndTimeOfDay) {
  boot();
  bios_set_video_mode(0x13);
  const uint8_t* dac = vga_dac();
  struct Entry {
    int index, r, g, b;
  };
  const Entry entries[] = {{0, 0, 0, 0},    {1, 0, 0, 42},    {6, 42, 21, 0}, {15, 63, 63, 63},
                           {16, 0, 0, 0},   {31, 63, 63, 63}, {32, 0, 0, 63}, {36, 63, 0, 63},
                           {40, 63, 0, 0},  {44, 63, 63, 0},  {48, 0, 63, 0}, {52, 0, 63, 63},
                           {104, 0, 0, 28}, {176, 0, 0, 16},  {248, 0, 0, 0}, {255, 0, 0, 0}};
  for (const Entry& e : entries) {
    EXPECT_EQ(dac[e.index * 3], e.r) << e.index;
    EXPECT_EQ(dac[e.index * 3 + 1], e.g) << e.index;
    EXPECT_EQ(dac[e.index * 3 + 2], e.b) << e.index;
  }
  // The tick count rolls over at midnight and raises the day flag.
  uint32_t ticks = 0x1800AF;
  std::memcpy(phys_mem(PHYS_BIOS_TICKS), &ticks, 4);
  bios_timer_handler();
  std::memcpy(&ticks, phys_mem(PHYS_BIOS_TICKS), 4);
  EXPECT_EQ(ticks, 0u);
  EXPECT_EQ(*phys_mem(0x470), 1);
  // Mode 13h clears video memory.
  phys_mem(PHYS_VGA_MEMORY)[1234] = 9;
  bios_set_video_mode(0x13);
  EXPECT_EQ(phys_mem(PHYS_VGA_MEMORY)[1234], 0);
}

// The ROM holds the shapes the boot configuration brings, exactly 1024 bytes of them, and a
// boot without shapes leaves it blank even after one with them.
TEST(Bios, RomShapesComeWithTheBootConfiguration) {
  std::vector<uint8_t> source(2048);  // longer than the ROM's share: nothing past 1024 is taken
  for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(i * 37 + 11) | 1;
  const std::vector<uint8_t> blank(2048, 0);
  struct Case {
    const uint8_t* shapes;
    const uint8_t* expected;  // the first 1024 bytes at the ROM's address
  };
  const Case cases[] = {{nullptr, blank.data()}, {source.data(), source.data()}, {nullptr, blank.data()}};
  for (size_t c = 0; c < std::size(cases); ++c) {
    MachineConfig config{};
    config.simulated = true;
    config.rom_font_8x8 = cases[c].shapes;
    machine_init(config);
    const uint8_t* rom = phys_mem(PHYS_ROM_FONT_8X8);
    EXPECT_EQ(std::memcmp(rom, cases[c].expected, 1024), 0) << "boot " << c;
    EXPECT_EQ(std::memcmp(rom + 1024, blank.data(), 1024), 0) << "boot " << c << ": past the ROM's shapes";
  }
}

TEST(Dpmi, ArenaExhaustFreeReuse) {
  boot();
  uint16_t segment, selector;
  EXPECT_EQ(dpmi_alloc_dos_memory(0, &segment, &selector), 1);
  std::vector<uint16_t> selectors;
  while (dpmi_alloc_dos_memory(0x1000, &segment, &selector) == 0) {  // 64 KiB blocks
    EXPECT_LT(uint32_t(segment) * 16 + 0x10000, 0xA0001u);
    selectors.push_back(selector);
  }
  EXPECT_EQ(selectors.size(), 9u);  // 640 KiB less the interrupt table and BIOS data
  EXPECT_EQ(dpmi_free_dos_memory(selectors[3]), 0);
  EXPECT_EQ(dpmi_free_dos_memory(selectors[3]), 1);  // no longer known
  EXPECT_EQ(dpmi_alloc_dos_memory(0x1000, &segment, &selector), 0);
  EXPECT_EQ(dpmi_alloc_dos_memory(0x1000, &segment, &selector), 1);
}

TEST(DosFiles, BackslashesAndAnyCase) {
  std::string dir = test_temp_path("DosFiles");
  std::string command = "mkdir -p " + dir + "/Audios";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ofstream(dir + "/Audios/Touche.WAV") << "RIFF";
  std::string dos = dir + "\\audios\\TOUCHE.wav";
  FILE* f = dos_fopen(dos.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char text[5] = {};
  EXPECT_EQ(std::fread(text, 1, 4, f), 4u);
  EXPECT_STREQ(text, "RIFF");
  std::fclose(f);
  EXPECT_EQ(dos_fopen((dir + "\\audios\\missing.wav").c_str(), "rb"), nullptr);
  // A new file is made under the name as written, in the folder that matched.
  f = dos_fopen((dir + "\\AUDIOS\\new.bin").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(access((dir + "/Audios/new.bin").c_str(), F_OK), 0);
}

TEST(KeyboardController, OneByteAtATimeAndAFullQueueDrops) {
  boot();
  static std::vector<uint8_t> seen;
  seen.clear();
  dos_set_vector(0x09, [] {
    seen.push_back(inportb(0x60));
    outportb(0x20, 0x20);
  });
  cpu_disable_interrupts();
  for (int i = 0; i < 100; i++) keyboard_host_push(uint8_t(i));
  cpu_enable_interrupts();
  machine_sim_advance(CLOCK);
  ASSERT_EQ(seen.size(), 64u);  // the queue's room; the rest was dropped
  for (int i = 0; i < 64; i++) EXPECT_EQ(seen[i], i);
}

// The window gets each picture with the palette it was shown with, even when every frame
// changes both.
TEST(VgaFrames, PictureAndPaletteStayPaired) {
  boot(true);
  alloc_back_buffer();
  bios_set_video_mode(0x13);
  uint8_t dac[768];
  read_dac_palette(dac);
  clock_start();
  ASSERT_EQ(clock_is_retrace_locked(), 1);
  set_tick_hook(palette_vblank_upload);
  auto frame = std::make_unique<VgaFrame>();
  uint32_t serial = 0;
  int published = 0, dark = 0;
  for (int k = 0; k < 40; k++) {
    uint8_t palette[768] = {};
    int index = 1 + k % 2;  // index 1 red on even frames, index 2 green on odd ones
    palette[index * 3 + (index == 1 ? 0 : 1)] = 63;
    std::memset(back_buffer, index, SCREEN_BYTES);
    set_palette(palette);
    present_on_tick(back_buffer);
    if (vga_host_latest_frame(frame.get(), serial)) {
      serial = frame->serial;
      if (frame->pixels[0] == 0) continue;  // a retrace before the first present
      published++;
      const uint8_t* c = frame->palette + frame->pixels[0] * 3;
      if ((c[0] | c[1] | c[2]) == 0) dark++;
    }
  }
  EXPECT_GT(published, 30);
  EXPECT_EQ(dark, 0) << "frames shown with another frame's palette";
  set_tick_hook(nullptr);
  clock_stop();
  free_back_buffer();
}

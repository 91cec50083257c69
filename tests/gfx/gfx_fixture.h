// The gfx tests' shared fixture: what the drawing, font, caption, image and palette code stands
// on, made before each test and taken down after it: the simulated PC (display on, no sound) in
// mode 13h with current_palette read back from its DAC, a back buffer filled with a background
// colour, and the built-in fonts. A suite asks for the parts it needs in its constructor and
// adds its own in SetUp and TearDown overrides that call these. Leans on GoogleTest.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "core/present.h"
#include "gfx/font.h"
#include "gfx/palette.h"
#include "platform/machine.h"
#include "platform/pc.h"

struct GfxSetup {
  bool machine = false;  // the simulated PC booted, in mode 13h, its DAC read into current_palette
  int background = -1;   // a back buffer filled with this colour; -1: none
  bool fonts = false;    // the built-in small, medium and large fonts (loaded once per process)
};

class GfxTest : public ::testing::Test {
 protected:
  explicit GfxTest(GfxSetup setup) : setup_(setup) {}

  void SetUp() override {
    if (setup_.machine) {
      machine_init(MachineConfig{.simulated = true, .display = true, .sound_output = false});
      bios_set_video_mode(0x13);
      read_dac_palette(nullptr);
    }
    if (setup_.background >= 0) {
      ASSERT_EQ(alloc_back_buffer(), 1);
      std::memset(back_buffer, setup_.background, SCREEN_BYTES);
    }
    if (setup_.fonts) {
      if (!text_style_small.font) font_load_small();
      if (!text_style_medium.font) font_load_medium();
      if (!text_style_large.font) font_load_large();
    }
  }

  void TearDown() override {
    if (setup_.background >= 0) free_back_buffer();
    if (setup_.machine) machine_shutdown();
  }

  static uint8_t at(int x, int y) { return back_buffer[y * SCREEN_WIDTH + x]; }
  // Pixels of the back buffer holding the colour, in rows y0..y1.
  static int count(uint8_t colour, int y0 = 0, int y1 = SCREEN_HEIGHT - 1) {
    int n = 0;
    for (int y = y0; y <= y1; y++)
      for (int x = 0; x < SCREEN_WIDTH; x++) n += at(x, y) == colour;
    return n;
  }

 private:
  GfxSetup setup_;
};

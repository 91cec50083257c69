// Host side of the VGA: the latest complete frame for the window, the mode set for the BIOS,
// and the display timing that tests choose.
#pragma once

#include <cstdint>

#include "platform/machine.h"

struct VgaFrame {
  uint8_t mode;           // 0x13 graphics, 3 text
  uint8_t pixels[64000];  // mode 13h video memory as it was at the retrace
  uint8_t palette[768];   // the DAC, 6-bit values
  uint32_t serial;        // counts published frames
};

// Window thread: copies the latest published frame into out; returns 0 when none is newer
// than the serial the caller already has.
int vga_host_latest_frame(VgaFrame* out, uint32_t have_serial);

// BIOS: INT 10h mode set (0x13: video memory cleared, default DAC palette; 3: text).
void vga_set_mode(uint8_t mode);
uint8_t vga_mode();
// The DAC as it stands (768 bytes of 6-bit values), for tests and the host.
const uint8_t* vga_dac();
// A 6-bit DAC value as 8 bits, the top bits repeated below so that 63 is 255: how the window,
// the recorder, the stills and the web page show a palette entry.
constexpr uint8_t vga_dac_to_8bit(uint8_t v) { return uint8_t(((v & 63) << 2) | ((v & 63) >> 4)); }
// The standard mode 13h default DAC contents.
void vga_default_palette(uint8_t out[768]);

// Display timing: frame periods in machine time units, cycled (a single entry for a steady
// display), and the length of the vertical retrace pulse. Tests set these before clock_start.
void vga_set_timing(const MachineTime* periods, int count, MachineTime retrace_length);
MachineTime vga_standard_period();   // 800 x 449 dots at 25.175 MHz: 70.086 Hz
MachineTime vga_standard_retrace();  // two lines

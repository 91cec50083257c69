// The VGA: mode 13h video memory at 0xA0000, the DAC (ports 3C7h/3C8h/3C9h, 6-bit values,
// auto-increment), and input status register 1 at 3DAh following the display's timing.
//
// Callers: the show's main line and its handlers through the ports; the BIOS mode set; the
// backplane (advance, whenever the devices are brought up to date: the first DAC access or
// advance after a retrace began publishes the frame for the window through a lock-free triple
// buffer); the window thread reads it.
// Without a display there is no retrace: bit 3 never sets.
#include "platform/vga.h"

#include "platform/pc.h"

#include <atomic>
#include <cstring>

namespace {

constexpr int MAX_PERIODS = 16;

struct Dac {
  uint8_t entries[768];
  uint8_t write_index;
  uint8_t write_component;
  uint8_t read_index;
  uint8_t read_component;
};

struct Timing {
  MachineTime periods[MAX_PERIODS];
  int count;
  MachineTime retrace_length;
  MachineTime retrace_start;  // start of the current (latest begun) retrace
  MachineTime next_start;     // start of the next one
  int next_period;            // index of the period after next_start
};

struct Vga {
  uint8_t mode;
  Dac dac;
  Timing timing;
  // Triple buffer: the show's thread writes back, swaps it with middle; the window swaps
  // middle with front. Bit 2 of middle_index marks a fresh frame.
  VgaFrame frames[3];
  int back;
  std::atomic<int> middle;
  int front;
  uint32_t serial;
  MachineTime published_start;  // the retrace whose start last published a frame
};

Vga vga;

bool display() { return machine_config().display; }

// Moves the retrace grid forward to now; returns true if a retrace began since the last call.
bool follow_timing(MachineTime now) {
  bool began = false;
  Timing& t = vga.timing;
  while (now >= t.next_start) {
    t.retrace_start = t.next_start;
    t.next_start += t.periods[t.next_period];
    t.next_period = (t.next_period + 1) % t.count;
    began = true;
  }
  return began;
}

void publish() {
  VgaFrame& f = vga.frames[vga.back];
  f.mode = vga.mode;
  if (vga.mode == 0x13)
    std::memcpy(f.pixels, phys_mem(PHYS_VGA_MEMORY), sizeof f.pixels);
  else
    std::memset(f.pixels, 0, sizeof f.pixels);
  std::memcpy(f.palette, vga.dac.entries, sizeof f.palette);
  f.serial = ++vga.serial;
  int old = vga.middle.exchange(vga.back | 4, std::memory_order_acq_rel);
  vga.back = old & 3;
}

// The frame a retrace shows is the picture and the DAC as they stand when it begins, before
// the handler that waits for it changes either: DAC accesses catch up with the grid first.
// Status reads only follow the grid: publishing from inside the timer handler's retrace poll
// made the live clock miss most retraces.
void catch_up(MachineTime now) {
  if (!display()) return;
  follow_timing(now);
  if (vga.timing.retrace_start != vga.published_start) {
    vga.published_start = vga.timing.retrace_start;
    publish();
  }
}

uint8_t status_register(MachineTime now) {
  if (!display()) return 0;
  follow_timing(now);
  const Timing& t = vga.timing;
  MachineTime into = now - t.retrace_start;
  uint8_t value = 0;
  if (into < t.retrace_length) value |= 0x08 | 0x01;
  // Display enable (bit 0 clear) for the 640 visible dots of each of the 400 visible lines.
  MachineTime period = vga.timing.periods[0];
  MachineTime line = period / 449;
  MachineTime since_frame = (into + 37 * line) % period;  // visible area starts 37 lines after
  if (since_frame >= 400 * line || (since_frame % line) >= line * 640 / 800) value |= 0x01;
  return value;
}

uint8_t vga_read(uint16_t port, MachineTime now) {
  if (port != 0x3DA) catch_up(now);
  switch (port) {
    case 0x3DA:
      return status_register(now);
    case 0x3C7:
      return vga.dac.read_component == 0 ? 0x00 : 0x03;
    case 0x3C8:
      return vga.dac.write_index;
    case 0x3C9: {
      uint8_t value = vga.dac.entries[vga.dac.read_index * 3 + vga.dac.read_component];
      if (++vga.dac.read_component == 3) {
        vga.dac.read_component = 0;
        vga.dac.read_index++;
      }
      return value;
    }
    default:
      return 0xFF;
  }
}

void vga_write(uint16_t port, uint8_t value, MachineTime now) {
  catch_up(now);
  switch (port) {
    case 0x3C7:
      vga.dac.read_index = value;
      vga.dac.read_component = 0;
      break;
    case 0x3C8:
      vga.dac.write_index = value;
      vga.dac.write_component = 0;
      break;
    case 0x3C9:
      vga.dac.entries[vga.dac.write_index * 3 + vga.dac.write_component] = value & 0x3F;
      if (++vga.dac.write_component == 3) {
        vga.dac.write_component = 0;
        vga.dac.write_index++;
      }
      break;
    default:
      break;
  }
}

// No wake-up of its own at the retrace: one would land exactly where the frame clock measures
// and polls for it. A frame is published at the first DAC access or device advance after the
// retrace began, which the timer interrupt brings every frame.
MachineTime vga_next_event() { return TIME_NEVER; }

void vga_advance(MachineTime now) { catch_up(now); }

const MachineDevice vga_device = {vga_next_event, vga_advance};

void reset_grid() {
  Timing& t = vga.timing;
  t.retrace_start = 0;
  t.next_start = t.periods[0];
  t.next_period = 1 % t.count;
  // The grid starts with a retrace at time 0 that has already ended for a short pulse.
  follow_timing(machine_now());
}

}  // namespace

MachineTime vga_standard_period() {
  // 800 dots x 449 lines at 25.175 MHz.
  return MachineTime((__int128(800 * 449) * TIME_UNITS_PER_SECOND + 12587500) / 25175000);
}

MachineTime vga_standard_retrace() { return vga_standard_period() * 2 / 449; }

void vga_set_timing(const MachineTime* periods, int count, MachineTime retrace_length) {
  if (count < 1) return;
  if (count > MAX_PERIODS) count = MAX_PERIODS;
  for (int i = 0; i < count; i++) vga.timing.periods[i] = periods[i];
  vga.timing.count = count;
  vga.timing.retrace_length = retrace_length;
  vga.timing.retrace_start = machine_now();
  vga.timing.next_start = vga.timing.retrace_start + periods[0];
  vga.timing.next_period = 1 % count;
  machine_reschedule();
}

void vga_default_palette(uint8_t out[768]) {
  // The sixteen CGA colours.
  static const uint8_t cga[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                     {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                     {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                     {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  std::memcpy(out, cga, sizeof cga);
  // Sixteen greys.
  static const uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; i++) out[(16 + i) * 3] = out[(16 + i) * 3 + 1] = out[(16 + i) * 3 + 2] = greys[i];
  // Three intensities x three saturations x 24 hues around the colour wheel, each hue ramp
  // running between a low and a high level in five steps.
  static const uint8_t ramps[9][5] = {
      {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},   // bright
      {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},   // medium
      {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};  // dark
  int entry = 32;
  for (const uint8_t* r : ramps) {
    int lo = r[0], hi = r[4];
    // Blue -> magenta -> red -> yellow -> green -> cyan -> back towards blue, 4 steps a side.
    for (int side = 0; side < 6; side++) {
      for (int step = 0; step < 4; step++, entry++) {
        int up = r[step], down = r[4 - step];
        int rgb[3];
        switch (side) {
          case 0:
            rgb[0] = up, rgb[1] = lo, rgb[2] = hi;
            break;
          case 1:
            rgb[0] = hi, rgb[1] = lo, rgb[2] = down;
            break;
          case 2:
            rgb[0] = hi, rgb[1] = up, rgb[2] = lo;
            break;
          case 3:
            rgb[0] = down, rgb[1] = hi, rgb[2] = lo;
            break;
          case 4:
            rgb[0] = lo, rgb[1] = hi, rgb[2] = up;
            break;
          default:
            rgb[0] = lo, rgb[1] = down, rgb[2] = hi;
            break;
        }
        for (int c = 0; c < 3; c++) out[entry * 3 + c] = uint8_t(rgb[c]);
      }
    }
  }
  for (; entry < 256; entry++) out[entry * 3] = out[entry * 3 + 1] = out[entry * 3 + 2] = 0;
}

void vga_set_mode(uint8_t mode) {
  vga.mode = mode;
  if (mode == 0x13) {
    std::memset(phys_mem(PHYS_VGA_MEMORY), 0, 0x10000);
    vga_default_palette(vga.dac.entries);
  } else {
    vga_default_palette(vga.dac.entries);
  }
  vga.dac.write_index = vga.dac.read_index = 0;
  vga.dac.write_component = vga.dac.read_component = 0;
}

uint8_t vga_mode() { return vga.mode; }

const uint8_t* vga_dac() { return vga.dac.entries; }

int vga_host_latest_frame(VgaFrame* out, uint32_t have_serial) {
  if (!(vga.middle.load(std::memory_order_acquire) & 4)) return 0;
  int fresh = vga.middle.exchange(vga.front, std::memory_order_acq_rel);
  vga.front = fresh & 3;
  const VgaFrame& f = vga.frames[vga.front];
  if (f.serial == have_serial) return 0;
  std::memcpy(out, &f, sizeof *out);
  return 1;
}

void vga_attach() {
  vga.mode = 3;
  vga.dac = Dac{};
  vga_default_palette(vga.dac.entries);
  vga.back = 0;
  vga.middle.store(1);
  vga.front = 2;
  vga.serial = 0;
  MachineTime period = vga_standard_period();
  vga.timing.periods[0] = period;
  vga.timing.count = 1;
  vga.timing.retrace_length = vga_standard_retrace();
  reset_grid();
  vga.published_start = vga.timing.retrace_start;
  machine_map_ports(0x3C7, 0x3C9, vga_read, vga_write);
  machine_map_ports(0x3DA, 0x3DA, vga_read, nullptr);
  machine_add_device(&vga_device);
}

// The BIOS of the virtual PC: its interrupt handlers (the timer's time of day, the keyboard's
// and the other lines' end-of-interrupt), the data area's tick count at 0x46C, the 8x8
// character shapes in ROM at 0xFFA6E (blank until the boot configuration brings shapes, see
// MachineConfig::rom_font_8x8), and the video mode service (INT 10h AH=0).
//
// The handlers run in interrupt context on the show's thread; each sends its own
// end-of-interrupt, so a handler that chains to one of them must not send another.
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/vga.h"

#include <cstring>

namespace {

constexpr uint32_t TICKS_PER_DAY = 0x1800B0;
constexpr uint32_t PHYS_MIDNIGHT_FLAG = 0x470;

uint32_t read_dword(uint32_t address) {
  uint32_t value;
  std::memcpy(&value, phys_mem(address), 4);
  return value;
}

void write_dword(uint32_t address, uint32_t value) { std::memcpy(phys_mem(address), &value, 4); }

void bios_keyboard_handler() {
  inportb(0x60);  // nothing of the show reads the BIOS keyboard buffer
  outportb(0x20, 0x20);
}

}  // namespace

bool bios_has_keyboard_vector() { return dos_get_vector(0x09) == bios_keyboard_handler; }

namespace {

void bios_master_irq_handler() { outportb(0x20, 0x20); }

void bios_slave_irq_handler() {
  outportb(0xA0, 0x20);
  outportb(0x20, 0x20);
}

// On an AT the old IRQ 2 line arrives as IRQ 9: the BIOS ends it on the slave and hands it on
// to the IRQ 2 vector, whose handler ends it on the master.
void bios_irq9_handler() {
  outportb(0xA0, 0x20);
  if (InterruptHandler irq2 = dos_get_vector(0x0A)) irq2();
}

}  // namespace

void bios_timer_handler() {
  uint32_t ticks = read_dword(PHYS_BIOS_TICKS) + 1;
  if (ticks >= TICKS_PER_DAY) {
    ticks = 0;
    *phys_mem(PHYS_MIDNIGHT_FLAG) = 1;
  }
  write_dword(PHYS_BIOS_TICKS, ticks);
  outportb(0x20, 0x20);
}

void bios_reset() {
  for (int irq = 0; irq < 8; irq++) dos_set_vector(uint8_t(0x08 + irq), bios_master_irq_handler);
  for (int irq = 0; irq < 8; irq++) dos_set_vector(uint8_t(0x70 + irq), bios_slave_irq_handler);
  dos_set_vector(0x71, bios_irq9_handler);
  dos_set_vector(0x08, bios_timer_handler);
  dos_set_vector(0x09, bios_keyboard_handler);
  vga_set_mode(3);
  std::memset(phys_mem(PHYS_ROM_FONT_8X8), 0, 1024);  // a blank ROM until shapes are given
}

void bios_set_rom_font(const uint8_t shapes[1024]) { std::memcpy(phys_mem(PHYS_ROM_FONT_8X8), shapes, 1024); }

// A handler must not touch the DAC while the mode set rewrites it.
void bios_set_video_mode(uint8_t mode) {
  int enabled = machine_interrupts_enabled();
  cpu_disable_interrupts();
  vga_set_mode(mode);
  if (enabled) cpu_enable_interrupts();
}

// The keyboard handler: Esc's make code sets the stop request; every other byte is discarded
// and no key reaches the BIOS keyboard buffer while the show runs.
#include "core/keyboard.h"

#include "platform/pc.h"

volatile int stop_requested;

namespace {

constexpr uint8_t ESC_MAKE = 0x01;
InterruptHandler saved_keyboard_vector;

}  // namespace

void keyboard_isr() {
  if (inportb(0x60) == ESC_MAKE) stop_request_set(1);
  outportb(0x20, 0x20);
}

void keyboard_install() {
  cpu_disable_interrupts();
  saved_keyboard_vector = dos_get_vector(9);
  dos_set_vector(9, keyboard_isr);
  cpu_enable_interrupts();
}

void keyboard_remove() {
  cpu_disable_interrupts();
  if (saved_keyboard_vector) dos_set_vector(9, saved_keyboard_vector);
  saved_keyboard_vector = nullptr;
  cpu_enable_interrupts();
}

// The keyboard controller: data port 60h, status port 64h, IRQ 1 for every byte.
//
// Callers: host threads queue scan codes (keyboard_host_push, lock-free, single producer at a
// time is not required: pushes are serialised by a spin flag); the show's thread moves one
// byte at a time into the output buffer (advance) and reads it from port 60h, normally in its
// keyboard handler. The next byte comes only after the current one has been read.
//
// While vector 9 is still the BIOS's own handler, the keys wait in the queue, as in a
// keyboard's own buffer: the BIOS would take them for its buffer, which the show never reads,
// so an Esc typed (or piped in) before the show installed its handler would be lost.
#include "platform/keyboard_controller.h"

#include "platform/machine.h"

#include <atomic>

namespace {

constexpr uint32_t QUEUE_SIZE = 64;

struct KeyboardController {
  std::atomic<uint32_t> head;  // written by producers
  std::atomic<uint32_t> tail;  // written by the show's thread
  std::atomic_flag push_lock;
  uint8_t queue[QUEUE_SIZE];
  uint8_t output;  // byte in the output buffer
  bool output_full;
};

KeyboardController controller;

uint8_t keyboard_read(uint16_t port, MachineTime) {
  if (port == 0x64) return controller.output_full ? 0x1D : 0x1C;
  controller.output_full = false;
  machine_reschedule();
  return controller.output;
}

void keyboard_write(uint16_t, uint8_t, MachineTime) {}

bool queue_empty() {
  return controller.head.load(std::memory_order_acquire) == controller.tail.load(std::memory_order_relaxed);
}

bool deliverable() { return !controller.output_full && !queue_empty() && !bios_has_keyboard_vector(); }

MachineTime keyboard_next_event() { return deliverable() ? 0 : TIME_NEVER; }

void keyboard_advance(MachineTime) {
  if (!deliverable()) return;
  uint32_t tail = controller.tail.load(std::memory_order_relaxed);
  controller.output = controller.queue[tail % QUEUE_SIZE];
  controller.tail.store(tail + 1, std::memory_order_release);
  controller.output_full = true;
  pic_raise_irq(1);
}

const MachineDevice keyboard_device = {keyboard_next_event, keyboard_advance};

}  // namespace

void keyboard_controller_attach() {
  controller.head.store(0);
  controller.tail.store(0);
  controller.output = 0;
  controller.output_full = false;
  machine_map_ports(0x60, 0x60, keyboard_read, keyboard_write);
  machine_map_ports(0x64, 0x64, keyboard_read, keyboard_write);
  machine_add_device(&keyboard_device);
}

void keyboard_host_push(uint8_t scan_code) {
  while (controller.push_lock.test_and_set(std::memory_order_acquire)) {}
  uint32_t head = controller.head.load(std::memory_order_relaxed);
  if (head - controller.tail.load(std::memory_order_acquire) < QUEUE_SIZE) {
    controller.queue[head % QUEUE_SIZE] = scan_code;
    controller.head.store(head + 1, std::memory_order_release);
  }
  controller.push_lock.clear(std::memory_order_release);
  machine_kick();
}

// The two 8259 interrupt controllers: master at ports 20h/21h (vectors 08h..0Fh), slave at
// A0h/A1h (vectors 70h..77h) cascaded on the master's line 2.
//
// Callers: devices raise lines with pic_raise_irq (edge triggered, on the show's thread); the
// backplane asks pic_acknowledge for the vector to take; handlers write end-of-interrupt
// commands and masks through the ports. Fully nested mode: a line in service holds back itself
// and every line of lower priority until its end of interrupt.
#include "platform/machine.h"

namespace {

struct Controller {
  uint8_t irr;          // requested lines
  uint8_t isr;          // lines in service
  uint8_t imr;          // masked lines
  uint8_t vector_base;  // ICW2
  uint8_t init_step;    // 0 = ready, else the ICW expected next (2..4)
  bool expect_icw4;
  bool read_isr;  // OCW3: port reads give ISR instead of IRR
};

struct Pics {
  Controller master;
  Controller slave;
};

Pics pics;

// Lowest set bit: line 0 has the highest priority.
int highest(uint8_t bits) {
  for (int i = 0; i < 8; i++)
    if (bits & (1u << i)) return i;
  return -1;
}

// The line this controller would hand out now, honouring the in-service lines.
int deliverable(const Controller& c, uint8_t requests) {
  int line = highest(uint8_t(requests & ~c.imr));
  if (line < 0) return -1;
  int serving = highest(c.isr);
  if (serving >= 0 && serving <= line) return -1;
  return line;
}

int slave_line() { return deliverable(pics.slave, pics.slave.irr); }

uint8_t master_requests() {
  uint8_t requests = pics.master.irr;
  if (slave_line() >= 0)
    requests |= 1u << 2;
  else
    requests &= uint8_t(~(1u << 2));
  return requests;
}

void end_of_interrupt(Controller& c, uint8_t value) {
  if ((value & 0xE0) == 0x20) {  // non-specific
    int line = highest(c.isr);
    if (line >= 0) c.isr &= uint8_t(~(1u << line));
  } else if ((value & 0xE0) == 0x60) {  // specific
    c.isr &= uint8_t(~(1u << (value & 7)));
  }
}

void command_write(Controller& c, uint8_t value) {
  if (value & 0x10) {  // ICW1
    c.init_step = 2;
    c.expect_icw4 = value & 1;
    c.imr = 0;
    c.isr = 0;
    c.irr = 0;
    c.read_isr = false;
    return;
  }
  if (value & 0x08) {  // OCW3
    if (value & 0x02) c.read_isr = value & 0x01;
    return;
  }
  end_of_interrupt(c, value);  // OCW2
}

void data_write(Controller& c, uint8_t value) {
  switch (c.init_step) {
    case 2:
      c.vector_base = value & 0xF8;
      c.init_step = 3;
      return;
    case 3:
      c.init_step = c.expect_icw4 ? 4 : 0;
      return;
    case 4:
      c.init_step = 0;
      return;
    default:
      c.imr = value;
  }
}

Controller& controller_of(uint16_t port) { return (port & 0x80) ? pics.slave : pics.master; }

uint8_t pic_port_read(uint16_t port, MachineTime) {
  Controller& c = controller_of(port);
  if (port & 1) return c.imr;
  return c.read_isr ? c.isr : c.irr;
}

void pic_port_write(uint16_t port, uint8_t value, MachineTime) {
  Controller& c = controller_of(port);
  if (port & 1)
    data_write(c, value);
  else
    command_write(c, value);
  machine_reschedule();
}

}  // namespace

void pic_reset() {
  pics = Pics{};
  pics.master.vector_base = 0x08;
  pics.slave.vector_base = 0x70;
  pics.master.imr = 0xB8;  // as the BIOS leaves it: timer, keyboard, cascade and floppy open
  pics.slave.imr = 0xBD;   // lines 9 (the redirected IRQ 2) and 14 (hard disk) open
  machine_map_ports(0x20, 0x21, pic_port_read, pic_port_write);
  machine_map_ports(0xA0, 0xA1, pic_port_read, pic_port_write);
}

void pic_raise_irq(int irq) {
  if (irq < 0 || irq > 15) return;
  if (irq < 8)
    pics.master.irr |= uint8_t(1u << irq);
  else
    pics.slave.irr |= uint8_t(1u << (irq - 8));
}

int pic_pending() { return deliverable(pics.master, master_requests()) >= 0; }

int pic_acknowledge() {
  int line = deliverable(pics.master, master_requests());
  if (line < 0) return -1;
  pics.master.isr |= uint8_t(1u << line);
  if (line == 2) {
    int s = slave_line();
    pics.slave.isr |= uint8_t(1u << s);
    pics.slave.irr &= uint8_t(~(1u << s));
    return pics.slave.vector_base + s;
  }
  pics.master.irr &= uint8_t(~(1u << line));
  return pics.master.vector_base + line;
}

uint16_t pic_in_service() { return uint16_t(pics.master.isr | (pics.slave.isr << 8)); }

uint16_t pic_masks() { return uint16_t(pics.master.imr | (pics.slave.imr << 8)); }

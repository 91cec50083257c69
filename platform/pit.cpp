// The 8254 programmable interval timer (ports 40h..43h, 1193182 Hz input clock) and system
// control port B (61h), whose bit 0 gates channel 2.
//
// Callers: the show's main line and its timer handler through the ports; the backplane through
// next_event/advance. Channel 0 drives IRQ 0. Counters are functions of the machine time, so
// a reading at any moment is exact: modes 0, 2 and 3, latch commands, low/high byte access.
// In mode 0 the counter keeps counting down past zero, which is how a handler measures its own
// latency. Channel 1 (memory refresh) exists only as the refresh toggle in port 61h bit 4.
#include "platform/machine.h"

namespace {

struct Channel {
  uint8_t mode;          // 0, 2 or 3 (1, 4, 5 behave as 0)
  uint8_t access;        // 1 low byte, 2 high byte, 3 low then high
  bool write_high_next;  // second byte of a low/high write expected
  bool read_high_next;   // second byte of a low/high read expected
  uint8_t low_written;   // first byte of a pending low/high write
  bool latched;
  uint16_t latch;
  bool armed;               // a count has been loaded since the mode was set
  uint32_t count;           // reload value 1..65536
  uint64_t start_clock;     // clock at which counting began
  bool gate;                // channel 2: port 61h bit 0; others always on
  uint16_t held;            // value frozen while the gate is low
  uint64_t next_irq_clock;  // channel 0: next rising edge of the output, or ~0
};

struct Pit {
  Channel channels[3];
  uint8_t port_b;  // bits 0..3 of port 61h as written
};

Pit pit;

constexpr uint64_t NO_EDGE = ~uint64_t(0);

uint64_t clock_of(MachineTime t) { return t / TIME_UNITS_PER_CLOCK; }

uint16_t counter_value(const Channel& c, uint64_t clock) {
  if (!c.armed) return 0;
  if (!c.gate) return c.held;
  uint64_t elapsed = clock - c.start_clock;
  switch (c.mode) {
    case 2: {
      uint64_t e = elapsed % c.count;
      return uint16_t(c.count - e);
    }
    case 3: {
      // The count falls by two each clock, reloading every half period.
      uint64_t half = (c.count + 1) / 2;
      uint64_t e = elapsed % c.count;
      uint64_t in_half = e < half ? e : e - half;
      return uint16_t(c.count - 2 * in_half);
    }
    default:
      return uint16_t(c.count - elapsed);  // wraps past zero on purpose
  }
}

bool output_high(const Channel& c, uint64_t clock) {
  if (!c.armed) return c.mode != 0;
  uint64_t elapsed = clock - c.start_clock;
  switch (c.mode) {
    case 2:
      return (elapsed % c.count) != c.count - 1;
    case 3:
      return (elapsed % c.count) < (c.count + 1) / 2;
    default:
      return elapsed >= c.count;
  }
}

void plan_irq(Channel& c, uint64_t now_clock) {
  if (!c.armed || !c.gate) {
    c.next_irq_clock = NO_EDGE;
    return;
  }
  if (c.mode == 0 || c.mode == 1 || c.mode == 4 || c.mode == 5) {
    uint64_t at = c.start_clock + c.count;
    c.next_irq_clock = at > now_clock ? at : NO_EDGE;
    return;
  }
  uint64_t elapsed = now_clock - c.start_clock;
  c.next_irq_clock = c.start_clock + (elapsed / c.count + 1) * c.count;
}

void load_count(Channel& c, uint32_t value, uint64_t clock) {
  c.count = value == 0 ? 65536 : value;
  c.armed = true;
  c.start_clock = clock;
  c.held = uint16_t(c.count);
}

void set_gate(Channel& c, bool on, uint64_t clock) {
  if (c.gate == on) return;
  if (!on) {
    c.held = counter_value(c, clock);
  } else if (c.armed) {
    // Modes 2 and 3 restart on a rising gate; mode 0 resumes where it stopped.
    if (c.mode == 0)
      c.start_clock = clock - uint16_t(c.count - c.held);
    else
      c.start_clock = clock;
  }
  c.gate = on;
}

uint8_t pit_read(uint16_t port, MachineTime now) {
  uint64_t clock = clock_of(now);
  if (port == 0x61) {
    uint8_t value = pit.port_b & 0x0F;
    if ((now / (TIME_UNITS_PER_SECOND / 66667)) & 1) value |= 0x10;  // refresh toggle, 15 us
    if (output_high(pit.channels[2], clock)) value |= 0x20;
    return value;
  }
  if (port == 0x43) return 0xFF;
  Channel& c = pit.channels[port - 0x40];
  uint16_t value = c.latched ? c.latch : counter_value(c, clock);
  uint8_t byte;
  if (c.access == 1)
    byte = uint8_t(value);
  else if (c.access == 2)
    byte = uint8_t(value >> 8);
  else {
    byte = c.read_high_next ? uint8_t(value >> 8) : uint8_t(value);
    c.read_high_next = !c.read_high_next;
    if (c.read_high_next) return byte;  // latch stays for the high byte
  }
  c.latched = false;
  return byte;
}

void pit_advance(MachineTime now);

void pit_write(uint16_t port, uint8_t value, MachineTime now) {
  uint64_t clock = clock_of(now);
  pit_advance(now);  // an edge already due is requested before the channel changes
  if (port == 0x61) {
    pit.port_b = value & 0x0F;
    set_gate(pit.channels[2], value & 1, clock);
    return;
  }
  if (port == 0x43) {
    int index = value >> 6;
    if (index == 3) return;  // read-back: not used
    Channel& c = pit.channels[index];
    if ((value & 0x30) == 0) {  // latch
      if (!c.latched) {
        c.latch = counter_value(c, clock);
        c.latched = true;
        c.read_high_next = false;
      }
      return;
    }
    c.access = (value >> 4) & 3;
    c.mode = (value >> 1) & 7;
    if (c.mode > 5) c.mode -= 4;  // 6 and 7 are aliases of 2 and 3
    c.write_high_next = false;
    c.read_high_next = false;
    c.latched = false;
    c.armed = false;  // counting stops until a count is written
    if (index == 0) {
      plan_irq(c, clock);
      machine_reschedule();
    }
    return;
  }
  int index = port - 0x40;
  Channel& c = pit.channels[index];
  if (c.access == 1) {
    load_count(c, value, clock);
  } else if (c.access == 2) {
    load_count(c, uint32_t(value) << 8, clock);
  } else if (!c.write_high_next) {
    c.low_written = value;
    c.write_high_next = true;
    if (c.mode == 0) c.armed = false;  // writing the first byte stops a mode 0 count
    return;
  } else {
    c.write_high_next = false;
    load_count(c, c.low_written | (uint32_t(value) << 8), clock);
  }
  if (index == 0) {
    plan_irq(c, clock);
    machine_reschedule();
  }
}

MachineTime pit_next_event() {
  uint64_t at = pit.channels[0].next_irq_clock;
  return at == NO_EDGE ? TIME_NEVER : at * TIME_UNITS_PER_CLOCK;
}

void pit_advance(MachineTime now) {
  Channel& c = pit.channels[0];
  uint64_t clock = clock_of(now);
  if (c.next_irq_clock != NO_EDGE && clock >= c.next_irq_clock) {
    pic_raise_irq(0);  // edges that came while one is still requested merge into it
    plan_irq(c, clock);
  }
}

const MachineDevice pit_device = {pit_next_event, pit_advance};

}  // namespace

void pit_attach() {
  pit = Pit{};
  for (Channel& c : pit.channels) {
    c.access = 3;
    c.gate = true;
    c.next_irq_clock = NO_EDGE;
  }
  pit.channels[2].gate = false;
  // As the BIOS leaves it: channel 0 in mode 3 with count 0 (18.2 Hz).
  pit.channels[0].mode = 3;
  load_count(pit.channels[0], 0, 0);
  plan_irq(pit.channels[0], 0);
  machine_map_ports(0x40, 0x43, pit_read, pit_write);
  machine_map_ports(0x61, 0x61, pit_read, pit_write);
  machine_add_device(&pit_device);
}

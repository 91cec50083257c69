// The two virtual 8237 DMA controllers: per-channel address, count and page registers with the
// byte-pointer flip-flop, the mask, mode and status registers, and transfers that read the
// first megabyte (platform/memory.cpp through phys_mem) on behalf of a device. Port handlers
// are mapped on the backplane (platform/machine.h).
#include "platform/dma.h"

#include "platform/pc.h"

#include <cstring>

namespace {

constexpr uint8_t MODE_AUTO_INIT = 0x10;
constexpr uint8_t MODE_DECREMENT = 0x20;
constexpr uint8_t MODE_TYPE_MASK = 0x0C;
constexpr uint8_t MODE_TYPE_READ = 0x08;  // memory to device

struct DmaChannel {
  uint16_t base_address;
  uint16_t base_count;
  uint16_t current_address;
  uint16_t current_count;
  uint8_t page;
  uint8_t mode;
  bool masked;
  uint32_t terminal_counts;
  DmaSync sync;
};

struct DmaController {
  bool flip_flop;  // false: next access is the low byte
  uint8_t status;  // terminal-count bits 0..3, cleared when read
  uint8_t command;
};

struct Dma {
  DmaChannel channels[8];
  DmaController controllers[2];
};

Dma dma;

const uint8_t PAGE_PORTS[8] = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};

void reset_controller(int index) {
  DmaController& c = dma.controllers[index];
  c.flip_flop = false;
  c.status = 0;
  c.command = 0;
  for (int i = 0; i < 4; ++i) dma.channels[index * 4 + i].masked = true;
}

void sync_channel(int channel, MachineTime now) {
  if (dma.channels[channel].sync) dma.channels[channel].sync(now);
}

void sync_controller(int index, MachineTime now) {
  for (int i = 0; i < 4; ++i) sync_channel(index * 4 + i, now);
}

// What a port of the two controllers is: a channel's address or count register, a
// controller's control register (as offsets 8..15; the second controller's ports are
// D0h + 2 * (offset - 8)), a channel's page register, or none of them.
struct DmaPort {
  enum Kind { NONE, REGISTER, CONTROL, PAGE } kind;
  int channel;     // REGISTER and PAGE
  bool count;      // REGISTER: the count rather than the address
  int controller;  // CONTROL
  int offset;      // CONTROL: 8..15
};

DmaPort decode_port(uint16_t port) {
  DmaPort p{DmaPort::NONE, 0, false, 0, 0};
  if (port <= 0x07) {
    p.kind = DmaPort::REGISTER;
    p.channel = port >> 1;
    p.count = (port & 1) != 0;
  } else if (port >= 0xC0 && port <= 0xCF && (port & 1) == 0) {
    p.kind = DmaPort::REGISTER;
    p.channel = 4 + ((port - 0xC0) >> 2);
    p.count = ((port - 0xC0) & 2) != 0;
  } else if (port >= 0x08 && port <= 0x0F) {
    p.kind = DmaPort::CONTROL;
    p.controller = 0;
    p.offset = port;
  } else if (port >= 0xD0 && port <= 0xDF && (port & 1) == 0) {
    p.kind = DmaPort::CONTROL;
    p.controller = 1;
    p.offset = 8 + ((port - 0xD0) >> 1);
  } else {
    for (int i = 0; i < 8; ++i)
      if (PAGE_PORTS[i] == port) {
        p.kind = DmaPort::PAGE;
        p.channel = i;
      }
  }
  return p;
}

// The byte an address or count register's access takes, by its controller's byte-pointer
// flip-flop (true: the high byte), which the access then turns over.
bool next_byte_high(int channel) {
  DmaController& c = dma.controllers[channel >> 2];
  const bool high = c.flip_flop;
  c.flip_flop = !high;
  return high;
}

uint8_t read_port(uint16_t port, MachineTime now) {
  const DmaPort p = decode_port(port);
  switch (p.kind) {
    case DmaPort::REGISTER: {
      sync_channel(p.channel, now);
      const DmaChannel& ch = dma.channels[p.channel];
      const uint16_t value = p.count ? ch.current_count : ch.current_address;
      return next_byte_high(p.channel) ? uint8_t(value >> 8) : uint8_t(value);
    }
    case DmaPort::CONTROL:
      if (p.offset == 8) {  // status: terminal counts since the last read, then requests
        sync_controller(p.controller, now);
        uint8_t status = dma.controllers[p.controller].status;
        dma.controllers[p.controller].status = 0;
        return status;
      }
      return 0xFF;
    case DmaPort::PAGE:
      return dma.channels[p.channel].page;
    case DmaPort::NONE:
      break;
  }
  return 0xFF;
}

void write_port(uint16_t port, uint8_t value, MachineTime now) {
  const DmaPort p = decode_port(port);
  switch (p.kind) {
    case DmaPort::REGISTER: {
      sync_channel(p.channel, now);
      DmaChannel& ch = dma.channels[p.channel];
      uint16_t& base = p.count ? ch.base_count : ch.base_address;
      uint16_t& current = p.count ? ch.current_count : ch.current_address;
      if (next_byte_high(p.channel))
        base = uint16_t((base & 0x00FF) | (value << 8));
      else
        base = uint16_t((base & 0xFF00) | value);
      current = base;  // programming sets the base and current registers together
      return;
    }
    case DmaPort::CONTROL: {
      DmaController& c = dma.controllers[p.controller];
      DmaChannel* chs = &dma.channels[p.controller * 4];
      sync_controller(p.controller, now);
      switch (p.offset) {
        case 8:
          c.command = value;
          break;
        case 9:
          break;  // software requests: no memory-to-memory transfers here
        case 10:
          chs[value & 3].masked = (value & 4) != 0;
          break;
        case 11:
          chs[value & 3].mode = value;
          break;
        case 12:
          c.flip_flop = false;
          break;
        case 13:
          reset_controller(p.controller);
          break;
        case 14:
          for (int i = 0; i < 4; ++i) chs[i].masked = false;
          break;
        case 15:
          for (int i = 0; i < 4; ++i) chs[i].masked = ((value >> i) & 1) != 0;
          break;
      }
      machine_reschedule();
      return;
    }
    case DmaPort::PAGE:
      sync_channel(p.channel, now);
      dma.channels[p.channel].page = value;
      return;
    case DmaPort::NONE:
      return;
  }
}

}  // namespace

void dma_attach() {
  for (int i = 0; i < 8; ++i) {
    DmaSync sync = dma.channels[i].sync;
    std::memset(&dma.channels[i], 0, sizeof dma.channels[i]);
    dma.channels[i].sync = sync;
  }
  reset_controller(0);
  reset_controller(1);
  machine_map_ports(0x00, 0x0F, read_port, write_port);
  machine_map_ports(0xC0, 0xDF, read_port, write_port);
  machine_map_ports(0x81, 0x83, read_port, write_port);
  machine_map_ports(0x87, 0x87, read_port, write_port);
  machine_map_ports(0x89, 0x8B, read_port, write_port);
  machine_map_ports(0x8F, 0x8F, read_port, write_port);
}

void dma_set_sync(int channel, DmaSync sync) {
  if (channel >= 0 && channel < 8) dma.channels[channel].sync = sync;
}

bool dma_channel_ready(int channel) {
  if (channel < 0 || channel > 7 || channel == 4) return false;
  const DmaChannel& ch = dma.channels[channel];
  return !ch.masked && (ch.mode & MODE_TYPE_MASK) == MODE_TYPE_READ;
}

uint32_t dma_transfer(int channel, uint8_t* out, uint32_t units) {
  if (!dma_channel_ready(channel)) return 0;
  DmaChannel& ch = dma.channels[channel];
  bool wide = channel >= 4;
  uint32_t moved = 0;
  while (moved < units && !ch.masked) {
    // The page register supplies the bits above the 16-bit address; on the word channels its
    // lowest bit is not used and the address counts words within a 128 KiB page.
    uint32_t linear = wide ? (uint32_t(ch.page & 0xFE) << 16) | (uint32_t(ch.current_address) << 1)
                           : (uint32_t(ch.page) << 16) | ch.current_address;
    const uint8_t* src = phys_mem(linear);
    if (wide) {
      out[0] = src ? src[0] : 0xFF;
      out[1] = src ? src[1] : 0xFF;
      out += 2;
    } else {
      *out++ = src ? src[0] : 0xFF;
    }
    ++moved;
    ch.current_address = uint16_t(ch.current_address + ((ch.mode & MODE_DECREMENT) ? -1 : 1));
    if (ch.current_count-- == 0) {  // terminal count: the counter has gone past zero to FFFFh
      ++ch.terminal_counts;
      dma.controllers[channel >> 2].status |= uint8_t(1 << (channel & 3));
      if (ch.mode & MODE_AUTO_INIT) {
        ch.current_address = ch.base_address;
        ch.current_count = ch.base_count;
      } else {
        ch.masked = true;
      }
    }
  }
  return moved;
}

DmaChannelState dma_channel_state(int channel) {
  DmaChannelState s{};
  if (channel < 0 || channel > 7) return s;
  const DmaChannel& ch = dma.channels[channel];
  s.base_address = ch.base_address;
  s.base_count = ch.base_count;
  s.current_address = ch.current_address;
  s.current_count = ch.current_count;
  s.page = ch.page;
  s.mode = ch.mode;
  s.masked = ch.masked;
  s.terminal_counts = ch.terminal_counts;
  return s;
}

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

// Address and count registers: returns the channel and whether the port is the count.
bool decode_register(uint16_t port, int* channel, bool* count) {
  if (port <= 0x07) {
    *channel = port >> 1;
    *count = (port & 1) != 0;
    return true;
  }
  if (port >= 0xC0 && port <= 0xCF && (port & 1) == 0) {
    *channel = 4 + ((port - 0xC0) >> 2);
    *count = ((port - 0xC0) & 2) != 0;
    return true;
  }
  return false;
}

// The control registers of a controller, as offsets 8..15 (the second controller's ports
// are D0h + 2 * (offset - 8)).
bool decode_control(uint16_t port, int* controller, int* offset) {
  if (port >= 0x08 && port <= 0x0F) {
    *controller = 0;
    *offset = port;
    return true;
  }
  if (port >= 0xD0 && port <= 0xDF && (port & 1) == 0) {
    *controller = 1;
    *offset = 8 + ((port - 0xD0) >> 1);
    return true;
  }
  return false;
}

uint8_t read_port(uint16_t port, MachineTime now) {
  int channel = 0;
  bool count = false;
  if (decode_register(port, &channel, &count)) {
    sync_channel(channel, now);
    DmaChannel& ch = dma.channels[channel];
    DmaController& c = dma.controllers[channel >> 2];
    uint16_t value = count ? ch.current_count : ch.current_address;
    uint8_t byte = c.flip_flop ? uint8_t(value >> 8) : uint8_t(value);
    c.flip_flop = !c.flip_flop;
    return byte;
  }
  int controller = 0, offset = 0;
  if (decode_control(port, &controller, &offset)) {
    if (offset == 8) {  // status: terminal counts since the last read, then requests
      sync_controller(controller, now);
      uint8_t status = dma.controllers[controller].status;
      dma.controllers[controller].status = 0;
      return status;
    }
    return 0xFF;
  }
  for (int i = 0; i < 8; ++i)
    if (PAGE_PORTS[i] == port) return dma.channels[i].page;
  return 0xFF;
}

void write_port(uint16_t port, uint8_t value, MachineTime now) {
  int channel = 0;
  bool count = false;
  if (decode_register(port, &channel, &count)) {
    sync_channel(channel, now);
    DmaChannel& ch = dma.channels[channel];
    DmaController& c = dma.controllers[channel >> 2];
    uint16_t& base = count ? ch.base_count : ch.base_address;
    uint16_t& current = count ? ch.current_count : ch.current_address;
    if (c.flip_flop)
      base = uint16_t((base & 0x00FF) | (value << 8));
    else
      base = uint16_t((base & 0xFF00) | value);
    current = base;  // programming sets the base and current registers together
    c.flip_flop = !c.flip_flop;
    return;
  }
  int controller = 0, offset = 0;
  if (decode_control(port, &controller, &offset)) {
    DmaController& c = dma.controllers[controller];
    DmaChannel* chs = &dma.channels[controller * 4];
    sync_controller(controller, now);
    switch (offset) {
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
        reset_controller(controller);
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
  for (int i = 0; i < 8; ++i) {
    if (PAGE_PORTS[i] == port) {
      sync_channel(i, now);
      dma.channels[i].page = value;
      return;
    }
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

// The first megabyte of the virtual PC, flat at its physical addresses, and the DPMI host's
// conventional-memory blocks carved from its first 640 KiB.
#include "platform/pc.h"
#include "platform/machine.h"

#include <cstring>

namespace {

constexpr uint32_t PHYS_SIZE = 0x110000;  // 1 MiB plus the HMA
constexpr uint32_t ARENA_BEGIN = 0x600;   // below: interrupt table and BIOS data area
constexpr uint32_t ARENA_END = 0xA0000;   // 640 KiB
constexpr int MAX_BLOCKS = 64;

struct DosBlock {
  uint32_t begin;     // linear address, paragraph aligned
  uint32_t size;      // bytes, whole paragraphs
  uint16_t selector;  // 0 = free record
};

struct Memory {
  alignas(64) uint8_t bytes[PHYS_SIZE];
  DosBlock blocks[MAX_BLOCKS];
  uint16_t next_selector;
};

Memory memory;

}  // namespace

uint8_t* phys_mem(uint32_t physical_address) {
  if (physical_address >= PHYS_SIZE) return nullptr;
  return memory.bytes + physical_address;
}

void memory_reset() {
  std::memset(memory.bytes, 0, sizeof memory.bytes);
  std::memset(memory.blocks, 0, sizeof memory.blocks);
  memory.next_selector = 0x100;
}

// First fit over the holes between the live blocks, kept in address order.
int dpmi_alloc_dos_memory(uint32_t paragraphs, uint16_t* segment, uint16_t* selector) {
  if (paragraphs == 0 || paragraphs > (ARENA_END - ARENA_BEGIN) / 16) return 1;
  uint32_t size = paragraphs * 16;
  int free_record = -1;
  for (int i = 0; i < MAX_BLOCKS; i++)
    if (memory.blocks[i].selector == 0) {
      free_record = i;
      break;
    }
  if (free_record < 0) return 1;
  uint32_t candidate = ARENA_BEGIN;
  for (;;) {
    bool moved = false;
    for (const DosBlock& b : memory.blocks) {
      if (b.selector == 0) continue;
      if (candidate < b.begin + b.size && b.begin < candidate + size) {
        candidate = b.begin + b.size;
        moved = true;
      }
    }
    if (candidate + size > ARENA_END) return 1;
    if (!moved) break;
  }
  DosBlock& block = memory.blocks[free_record];
  block.begin = candidate;
  block.size = size;
  block.selector = memory.next_selector;
  memory.next_selector = uint16_t(memory.next_selector + 8);
  if (memory.next_selector < 0x100) memory.next_selector = 0x100;
  *segment = uint16_t(candidate >> 4);
  *selector = block.selector;
  return 0;
}

int dpmi_free_dos_memory(uint16_t selector) {
  if (selector == 0) return 1;
  for (DosBlock& b : memory.blocks) {
    if (b.selector == selector) {
      b = DosBlock{};
      return 0;
    }
  }
  return 1;
}

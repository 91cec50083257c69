// The virtual PC's two 8237 DMA controllers: channels 0..3 move bytes, channels 4..7 move
// 16-bit words (channel 4 is the cascade and never transfers).
//
// Caller contract:
// - dma_attach() is called by machine_init on every start: it resets both controllers and maps
//   their ports (00h-0Fh, C0h-DFh and the page registers 81h-8Fh). The show then programs the
//   controllers through those ports only, from the main line or an interrupt handler.
// - A device that drives a channel (the sound card) calls dma_transfer on the show's thread,
//   from its advance or port handlers, to read memory the way the controller would deliver it.
//   It registers a catch-up function with dma_set_sync so that a read of the channel's
//   address, count or status registers first brings the device up to the time of the read:
//   the current count then counts down exactly as the device has consumed.
// Nothing here runs on a host thread.
#pragma once

#include <cstdint>

#include "platform/machine.h"

void dma_attach();

// Moves up to `units` transfer units (bytes on channels 0..3, words on 5..7) from memory to
// `out` (2 bytes per unit on the 16-bit channels, little-endian as in memory). Stops at a
// terminal count that does not auto-initialise (the channel masks itself, as the 8237 does),
// and delivers nothing while the channel is masked or not programmed for a memory read.
// Result: the number of units moved.
uint32_t dma_transfer(int channel, uint8_t* out, uint32_t units);

// True when the channel would deliver at least one unit now.
bool dma_channel_ready(int channel);

typedef void (*DmaSync)(MachineTime now);
void dma_set_sync(int channel, DmaSync sync);

// The registers as the controller holds them, for tests and the card's diagnostics.
struct DmaChannelState {
  uint16_t base_address;  // as programmed (words on 16-bit channels)
  uint16_t base_count;    // units minus one, as programmed
  uint16_t current_address;
  uint16_t current_count;  // counts down; FFFFh after the terminal count
  uint8_t page;
  uint8_t mode;  // the last mode byte written for this channel
  bool masked;
  uint32_t terminal_counts;  // how many times the count ran out since dma_attach
};
DmaChannelState dma_channel_state(int channel);

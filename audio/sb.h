// The Sound Blaster 16 driver: card settings from BLASTER, DSP reset and version, the DMA ring in
// conventional memory, the card's interrupt, endless auto-initialise playback and the play
// position. It knows nothing of samples; the mixer (audio/mixer.h) owns the ring's contents.
// Leans on platform/pc.h (ports, interrupt flag and vectors, DPMI, the first megabyte).
#pragma once

#include <cstdint>

#include "platform/pc.h"

struct SbConfig {
  int32_t port;   // base I/O port (A)
  int32_t irq;    // IRQ line 0..15 (I), -1 before detection
  int32_t dma8;   // 8-bit DMA channel 0..3 (D)
  int32_t dma16;  // 16-bit DMA channel 5..7 (H), -1 when absent or out of range
  uint8_t dsp_major;
  uint8_t dsp_minor;
  uint32_t transfer_bytes;  // length of the running auto-initialise transfer; 0 when stopped
  int32_t transfer_16bit;   // 1 while the running transfer uses the 16-bit channel
  int32_t isr_installed;
  int32_t irq_on_slave;  // irq >= 8
  int32_t dos_selector;  // conventional-memory block of the DMA buffer; 0 when none
  InterruptHandler old_vector;
};

extern SbConfig sb_config;

int sb_detect();  // 0 valid settings, 1 none or invalid
int dsp_reset();  // 0 DSP answered, 2 no DSP
bool sb_has_dsp4();
bool sb_can_play_16bit();
void sb_mixer_full_volume();
void sb_set_output_rate(uint16_t rate);
// Conventional memory for an n-byte ring (1..32768) that does not cross a 64 KiB line.
// Returns the chosen linear address (0 on failure) and the block's base address.
uint32_t dma_buffer_alloc(uint32_t size, uint32_t* chosen, uint32_t* block_base);
void dma_buffer_free();
void sb_irq_install(InterruptHandler handler);
void sb_irq_restore();
void sb_irq_ack();
void sb_start_playback(uint32_t address, uint32_t transfer_bytes, uint32_t block_bytes, bool is_16bit);
uint32_t sb_play_position();  // byte offset in the transfer, or its length when no valid reading
void sb_stop();
void sb_isr();  // the card's interrupt handler: acknowledge and count

// Parsing helpers, exposed for the settings table's tests.
int32_t blaster_parse_hex(const char* text, int* digits);
int32_t blaster_parse_dec(const char* text, int* digits);

// The output ring: 8192 frames in conventional memory that the card plays endlessly, the
// bookkeeping that relates the card's play position to the mixer's write position, and the
// blocks that fill it. Main line only, except irq_count, which the card's interrupt increments.
#pragma once

#include <cstdint>

constexpr uint32_t RING_FRAMES = 8192;
constexpr uint32_t RING_MASK = RING_FRAMES - 1;  // positions are frame indices AND 1FFFh

struct SoundRing {
  int32_t bits;  // 16 or 8: output sample width
  int32_t bytes_per_frame;
  uint32_t ring_bytes;  // RING_FRAMES * bytes_per_frame
  uint8_t silence;      // 00h for 16-bit, 80h for 8-bit output
  int32_t enabled;
  int32_t recording_mode;
  int32_t no_card;              // recording without a working card: mixer only
  uint8_t* ring;                // the DMA buffer
  uint32_t dos_block;           // linear address of the conventional-memory block; 0 when none
  uint32_t dma_address;         // linear address handed to the DMA controller
  uint32_t play_pos;            // frame the card had reached at the last update
  uint32_t write_pos;           // frame up to which sound has been written
  int32_t started;              // 0 until the first position reading after start
  volatile uint32_t irq_count;  // card interrupts, counted by sb_isr
  uint32_t last_irq_count;
  uint32_t underruns;
  int32_t busy;  // re-entry guard of sound_pump
  int32_t fading;          // the queued sound fades out for the end: nothing more is mixed
  uint32_t fade_from;      // the card's play position when the fade was written
  uint32_t fade_frames;    // frames from fade_from after which the ring holds only silence
};

extern SoundRing sound_ring;

inline uint32_t ring_distance(uint32_t a, uint32_t b) { return (a + RING_FRAMES - b) & RING_MASK; }

void ring_fill_silence(uint32_t start, uint32_t count);
void ring_mix(uint32_t start, uint32_t count);      // module layer, then voices, into the ring
bool ring_update();                                 // false: no valid position this time
void ring_feed(const int16_t* frames, uint32_t n);  // recording: echo a rendered block
// The end of the sound without a click: from `margin` frames past the card's play position
// (what it may have fetched already), the written sound fades linearly to silence over
// `frames` frames, and the rest of the ring becomes silence that counts as written. False
// when the card's position could not be read.
bool ring_fade_out(uint32_t margin, uint32_t frames);

// 16-bit output stores the value; 8-bit stores its high byte biased by 32768.
inline uint8_t ring_sample_8bit(int16_t v) { return uint8_t((int32_t(v) + 32768) >> 8); }

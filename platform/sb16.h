// The virtual Sound Blaster 16: DSP (reset handshake, version 4.05, output rate, auto-initialise
// and single-cycle DMA output, pause and continue), the mixer's volume registers, and the
// card's interrupt after every block.
//
// Caller contract:
// - sb16_attach() is called by machine_init on every start, after the boot configuration is
//   known (machine_config().sound_output). When an output exists it sets the boot default
//   BLASTER=A220 I5 D1 H5 T6; the card then takes its port, IRQ and DMA channels from BLASTER as
//   dos_getenv sees it (a user's own variable wins; a port other than 220h, 240h, 260h or 280h
//   leaves the card at 220h), maps base+0h..base+0Fh and adds itself to the device schedule.
// - The show talks to it through ports only. It reads its samples through platform/dma.h at
//   the programmed rate on the machine's time base, raises its IRQ with pic_raise_irq at the end
//   of every block, and hands each frame it plays to the sink a host backend registered with
//   sb16_set_sink (show's thread, possibly inside the wake-up signal); without one the frames
//   go nowhere.
// - sb16_stats and sb16_dsp_log are read by tests on the show's thread.
#pragma once

#include <cstdint>

void sb16_attach();

// Where the card's output goes: play receives every frame the card plays, in order, as mono
// signed 16-bit at the card's rate (n > 0). It runs on the show's thread, possibly inside the
// wake-up signal, so it must not allocate or lock. chunk_frames is the most frames the sink
// wants per hand-over, 0 = any: while the card plays it then hands over at least that often
// on the machine's time base, and never more at once, however late it is advanced.
struct SoundSink {
  void (*play)(const int16_t* frames, uint32_t n, uint32_t rate);
  uint32_t chunk_frames;
};
// The sink stays registered across machine resets (a host opens its output before booting);
// null removes it. The sink must outlive its registration.
void sb16_set_sink(const SoundSink* sink);

struct Sb16Stats {
  uint16_t port;  // the card's settings, as taken from BLASTER
  int irq;
  int dma8;
  int dma16;
  bool playing;  // a DMA output transfer runs (possibly paused)
  bool paused;
  int bits;                // 8 or 16 for the running transfer
  uint32_t rate;           // output rate in Hz
  uint32_t block_units;    // block length in transfer units
  uint8_t mode_byte;       // the mode byte of the running transfer
  uint64_t frames_played;  // every frame handed to the output since sb16_attach
  uint32_t blocks;         // completed blocks since sb16_attach
  uint32_t irqs_raised;    // interrupt edges sent to the PIC
  uint32_t stalled_units;  // units the DMA controller could not deliver
  uint8_t mixer_master;    // registers 22h and 04h
  uint8_t mixer_voice;
};
Sb16Stats sb16_stats();

// The last bytes written to the DSP command port (base+0Ch), oldest first; returns how many
// were copied (at most 64 are kept). sb16_clear_dsp_log forgets them.
int sb16_dsp_log(uint8_t* out, int max);
void sb16_clear_dsp_log();

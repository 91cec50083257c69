// Start, pacing and shutdown of the audio subsystem over the card driver (audio/sb.h), the
// ring (audio/ring.h), the voices (audio/voice.h) and the module layer (audio/module.h).
#include "audio/mixer.h"

#include "audio/module.h"
#include "audio/release.h"
#include "audio/ring.h"
#include "audio/sb.h"
#include "audio/voice.h"

#include <cstring>

// Brings the card up, keeps its ring supplied with mixed sound and tears both down again, with
// sound_ring as the state shared by every function here. In live play sound_pump tops the ring up
// to PUMP_AHEAD_FRAMES. In recording mode the pump stands aside and sound_render produces the
// frames, passing them to the ring as well when there is a card. The enabled flag gates the work,
// and no_card marks a mixer that runs without hardware, so shutdown then skips the card steps.
int sound_init() {
  SoundRing& r = sound_ring;
  if (r.enabled) sound_shutdown();  // a second start must not leak the card or hook it twice
  r.enabled = 0;
  r.underruns = 0;
  r.started = 0;
  r.fading = 0;
  if (sb_detect() != 0 || dsp_reset() != 0) return 1;
  if (!sb_has_dsp4()) return 5;
  sb_mixer_full_volume();
  r.bits = sb_can_play_16bit() ? 16 : 8;
  r.bytes_per_frame = r.bits / 8;
  r.ring_bytes = uint32_t(r.bytes_per_frame) * RING_FRAMES;
  // The resting level differs by format: signed 16-bit samples rest at 0, unsigned 8-bit ones at
  // the midpoint 0x80.
  r.silence = r.bits == 16 ? 0x00 : 0x80;
  uint32_t address = 0, block = 0;
  if (dma_buffer_alloc(r.ring_bytes, &address, &block) == 0) {
    r.dos_block = 0;
    return 2;
  }
  r.dma_address = address;
  r.dos_block = block;
  r.ring = phys_mem(address);
  ring_fill_silence(0, RING_FRAMES);
  sb_set_output_rate(uint16_t(MIX_RATE));
  module_init(MIX_RATE);
  mixer_init(MIX_RATE);
  module_set_load_callback(sound_pump);
  wav_set_load_callback(sound_pump);
  r.irq_count = 0;
  r.last_irq_count = 0;
  sb_irq_install(sb_isr);
  r.write_pos = 0;
  r.play_pos = 0;
  // One interrupt every quarter of the ring: 2048 frames, about 93 ms.
  sb_start_playback(r.dma_address, r.ring_bytes, r.ring_bytes / 4, r.bits == 16);
  r.enabled = 1;
  return 0;
}

int sound_init_for_recording() {
  SoundRing& r = sound_ring;
  int result = sound_init();
  if (result != 0) {
    module_init(MIX_RATE);
    mixer_init(MIX_RATE);
    module_set_load_callback(nullptr);
    wav_set_load_callback(nullptr);
    r.bits = 16;
    // enabled is set together with no_card so that rendering works and sound_shutdown takes its
    // cardless branch.
    r.no_card = 1;
    r.enabled = 1;
  }
  r.recording_mode = 1;
  return result;
}

void sound_shutdown() {
  SoundRing& r = sound_ring;
  if (!r.enabled) return;
  if (r.no_card) {
    module_unload();
    samples_free_all();
    r.no_card = 0;
    r.recording_mode = 0;
  } else {
    r.recording_mode = 0;
    // The card stops and its interrupt is unhooked before the DMA block is freed, as playback
    // would otherwise go on reading released memory.
    sb_stop();
    sb_irq_restore();
    module_set_load_callback(nullptr);
    wav_set_load_callback(nullptr);
    module_unload();
    samples_free_all();
    if (r.dos_block != 0) dma_buffer_free();
    r.ring = nullptr;
    r.dos_block = 0;
  }
  r.enabled = 0;
}

void sound_pump() {
  SoundRing& r = sound_ring;
  // The pump is also the load callback, so busy turns away a call that arrives while an earlier
  // one is still mixing.
  if (!r.enabled || r.busy || r.recording_mode || r.fading) return;
  r.busy = 1;
  if (ring_update()) {
    uint32_t queued = ring_distance(r.write_pos, r.play_pos);
    // With 1000 frames queued, 102 are missing and get mixed; with 1050 only 52 are missing, so
    // the pump waits. The test also keeps the unsigned subtraction below from wrapping when more
    // than the target is queued.
    if (queued + PUMP_MIN_FRAMES <= PUMP_AHEAD_FRAMES) {
      uint32_t n = PUMP_AHEAD_FRAMES - queued;
      ring_mix(r.write_pos, n);
      r.write_pos = (r.write_pos + n) & RING_MASK;
    }
  }
  r.busy = 0;
}

int sound_output_bits() {
  const SoundRing& r = sound_ring;
  if (!r.enabled) return 0;
  return r.no_card ? 16 : r.bits;
}

void sound_render(int16_t* buffer, uint32_t n) {
  const SoundRing& r = sound_ring;
  if (!r.enabled || !r.recording_mode) {
    std::memset(buffer, 0, size_t(n) * sizeof(int16_t));
    return;
  }
  for (uint32_t done = 0; done < n;) {
    uint32_t chunk = n - done < uint32_t(MIX_BLOCK) ? n - done : uint32_t(MIX_BLOCK);
    // The order matters: module_render overwrites the chunk, so the voices must be mixed in after
    // it.
    module_render(buffer + done, chunk);
    mix_voices(buffer + done, chunk);
    done += chunk;
  }
  if (!r.no_card) ring_feed(buffer, n);
}

bool sound_live_card_recording() {
  const SoundRing& r = sound_ring;
  return r.enabled && r.recording_mode && !r.no_card;
}

uint32_t sound_queued_frames() {
  if (!sound_live_card_recording()) return 0;
  if (!ring_update()) return 0;
  return ring_distance(sound_ring.write_pos, sound_ring.play_pos);
}

// Frames between the card's play position and the first one the fade may change: the card
// moves its samples in DMA chunks, so a few may be on their way already.
constexpr uint32_t FADE_MARGIN_FRAMES = 64;

bool sound_fade_out() {
  SoundRing& r = sound_ring;
  if (!r.enabled || r.no_card || !r.ring) return false;
  return ring_fade_out(FADE_MARGIN_FRAMES, release_frames());
}

bool sound_fade_played() {
  SoundRing& r = sound_ring;
  // With sound off or no fade written there is nothing to wait for, so a caller polling for the
  // end is released at once.
  if (!r.enabled || !r.fading) return true;
  if (!ring_update()) return false;
  return ring_distance(r.play_pos, r.fade_from) >= r.fade_frames;
}

uint32_t sound_underruns() { return sound_ring.underruns; }

bool sound_enabled() { return sound_ring.enabled != 0; }

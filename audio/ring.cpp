// The output ring's bookkeeping: silence behind the card, mixing ahead of it, underrun
// detection from the card's position and interrupt count. Leans on audio/sb.h for the play
// position, audio/module.h and audio/voice.h for the mix's two layers.
#include "audio/ring.h"

#include "audio/module.h"
#include "audio/sb.h"
#include "audio/voice.h"

#include <cstring>

SoundRing sound_ring = {16, 2, RING_FRAMES * 2, 0, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

namespace {

// Copies n mixed frames into the ring at frame `start` (no wrap inside), converting to 8 bits.
void store_frames(uint32_t start, const int16_t* frames, uint32_t n) {
  SoundRing& r = sound_ring;
  if (r.bits == 16) {
    uint8_t* dst = r.ring + start * 2;
    for (uint32_t i = 0; i < n; ++i) {
      uint16_t v = uint16_t(frames[i]);
      dst[2 * i] = uint8_t(v);
      dst[2 * i + 1] = uint8_t(v >> 8);
    }
  } else {
    uint8_t* dst = r.ring + start;
    for (uint32_t i = 0; i < n; ++i) dst[i] = ring_sample_8bit(frames[i]);
  }
}

int32_t load_frame(uint32_t at) {
  const SoundRing& r = sound_ring;
  if (r.bits == 16) return int16_t(uint16_t(r.ring[at * 2] | (r.ring[at * 2 + 1] << 8)));
  return (int32_t(r.ring[at]) - 128) * 256;
}

}  // namespace

void ring_fill_silence(uint32_t start, uint32_t count) {
  SoundRing& r = sound_ring;
  start &= RING_MASK;
  while (count > 0) {
    uint32_t chunk = count < RING_FRAMES - start ? count : RING_FRAMES - start;
    std::memset(r.ring + start * uint32_t(r.bytes_per_frame), r.silence, chunk * uint32_t(r.bytes_per_frame));
    start = (start + chunk) & RING_MASK;
    count -= chunk;
  }
}

void ring_mix(uint32_t start, uint32_t count) {
  int16_t* scratch = mixer.scratch;
  start &= RING_MASK;
  while (count > 0) {
    uint32_t chunk = count;
    if (chunk > RING_FRAMES - start) chunk = RING_FRAMES - start;
    if (chunk > uint32_t(MIX_BLOCK)) chunk = MIX_BLOCK;
    module_render(scratch, chunk);  // the module layer writes first, silence when none plays
    mix_voices(scratch, chunk);
    store_frames(start, scratch, chunk);
    start = (start + chunk) & RING_MASK;
    count -= chunk;
  }
}

bool ring_update() {
  SoundRing& r = sound_ring;
  uint32_t p = sb_play_position();
  if (p >= r.ring_bytes) return false;
  uint32_t play = p / uint32_t(r.bytes_per_frame);
  uint32_t irqs = r.irq_count;
  uint32_t d = irqs - r.last_irq_count;
  r.last_irq_count = irqs;
  if (!r.started) {
    r.started = 1;
    r.write_pos = play;
    r.play_pos = play;
    return true;
  }
  uint32_t played = ring_distance(play, r.play_pos);
  uint32_t queued = ring_distance(r.write_pos, r.play_pos);
  if (d < 4 && played <= queued) {
    ring_fill_silence(r.play_pos, played);  // heard frames stay silent if they come round again
    r.play_pos = play;
    return true;
  }
  // The card ran past the written sound or round the whole ring: start again from silence
  // rather than let stale sound repeat.
  ++r.underruns;
  ring_fill_silence(0, RING_FRAMES);
  r.write_pos = play;
  r.play_pos = play;
  return true;
}

void ring_feed(const int16_t* frames, uint32_t n) {
  SoundRing& r = sound_ring;
  if (!ring_update()) return;
  uint32_t queued = ring_distance(r.write_pos, r.play_pos);
  if (queued + n >= RING_FRAMES / 2) return;  // the card is not keeping up: drop this block
  uint32_t pos = r.write_pos;
  while (n > 0) {
    uint32_t chunk = n < RING_FRAMES - pos ? n : RING_FRAMES - pos;
    store_frames(pos, frames, chunk);
    frames += chunk;
    n -= chunk;
    pos = (pos + chunk) & RING_MASK;
  }
  r.write_pos = pos;
}

bool ring_fade_out(uint32_t margin, uint32_t frames) {
  SoundRing& r = sound_ring;
  if (!ring_update()) return false;
  uint32_t queued = ring_distance(r.write_pos, r.play_pos);
  uint32_t start = (r.play_pos + margin) & RING_MASK;
  for (uint32_t i = 0; i < frames && margin + i < queued; i++) {
    uint32_t at = (start + i) & RING_MASK;
    int16_t v = int16_t(load_frame(at) * int32_t(frames - i) / int32_t(frames + 1));
    store_frames(at, &v, 1);
  }
  uint32_t silent = (start + frames) & RING_MASK;
  ring_fill_silence(silent, RING_FRAMES - margin - frames);
  r.fading = 1;
  r.fade_from = r.play_pos;
  r.fade_frames = margin + frames + margin;  // and a little silence, so the output ends in it
  // The whole ring is written now: the card may play on through silence until it is stopped.
  r.write_pos = (r.play_pos + RING_MASK) & RING_MASK;
  return true;
}

// Releases of stopped voices (see release.h): the voice's continuation is computed with the
// mixing rule of audio/voice.cpp (nearest lower frame, 16.16 volume, linear ramp, loop) and
// scaled by (n - k) / n for its k-th frame, so the first frame is the one the voice would have
// played and the sound dies away in n frames without a step of its own.
#include "audio/release.h"

#include "audio/voice.h"

ReleaseRing release_ring;

namespace {

int16_t saturate(int32_t v) { return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

}  // namespace

uint32_t release_frames() {
  uint32_t n = uint32_t(mixer.mix_rate) * RELEASE_MS / 1000;
  if (n < 1) n = 1;
  return n > RELEASE_CAPACITY ? RELEASE_CAPACITY : n;
}

void release_reset() { release_ring = ReleaseRing{}; }

void release_voice(const MixerVoice& v) {
  if (!v.active || !v.sounded) return;
  if (v.volume == 0 && v.ramp_left == 0) return;  // silent: nothing to fade
  const SampleSlot& slot = mixer.slots[v.sample];
  if (!slot.data || slot.length == 0) return;
  ReleaseRing& r = release_ring;
  const uint32_t n = release_frames();
  uint32_t pos = v.pos, frac = v.frac;
  int32_t volume = v.volume, ramp_left = v.ramp_left;
  for (uint32_t k = 0; k < n; ++k) {
    if (pos >= slot.length) {
      if (!(v.flags & SOUND_FLAG_LOOP)) break;
      pos %= slot.length;
    }
    int32_t s = slot.data[pos];
    if (ramp_left != 0 || volume != (VOLUME_UNITY << VOLUME_SHIFT)) s = (s * (volume >> 9)) >> 15;
    r.frames[(r.head + k) % RELEASE_CAPACITY] += s * int32_t(n - k) / int32_t(n);
    if (ramp_left != 0) {
      volume += v.ramp_step;
      if (--ramp_left == 0) {
        volume = v.target << VOLUME_SHIFT;
        if (v.target == 0) break;  // the fade the voice was in ends here anyway
      }
    }
    frac += slot.step & 0xFFFF;
    pos += (slot.step >> 16) + (frac >> 16);
    frac &= 0xFFFF;
  }
  if (r.left < n) r.left = n;
}

void release_mix(int16_t* out, uint32_t n) {
  ReleaseRing& r = release_ring;
  const uint32_t m = n < r.left ? n : r.left;
  for (uint32_t i = 0; i < m; ++i) {
    out[i] = saturate(int32_t(out[i]) + r.frames[r.head]);
    r.frames[r.head] = 0;
    r.head = (r.head + 1) % RELEASE_CAPACITY;
  }
  r.left -= m;
}

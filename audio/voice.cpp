// Sample slots and voices: start order and stealing, volumes and ramps in 16.16 fixed point,
// and the nearest-lower-frame mixing loop with saturation. Heap blocks of the slots are owned
// here and freed by sample_free; the WAV loader (audio/wav.cpp) fills free slots.
#include "audio/voice.h"

#include <cstdlib>

#include "audio/release.h"

MixerState mixer = {{}, {}, 11025, 0, nullptr, {}};

namespace {

bool usable(int id) { return id >= 0 && id < SAMPLE_SLOTS && mixer.slots[id].data != nullptr; }

// The active voice of `id` started last, or null.
const MixerVoice* newest_voice(int id) {
  const MixerVoice* best = nullptr;
  for (const MixerVoice& v : mixer.voices)
    if (v.active && v.sample == id && (!best || v.stamp > best->stamp)) best = &v;
  return best;
}

int16_t saturate(int32_t v) { return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

}  // namespace

int volume_clamp(int v) { return v < 0 ? 0 : v > VOLUME_UNITY ? VOLUME_UNITY : v; }

void mixer_init(int32_t rate) {
  mixer.mix_rate = rate == 0 ? 11025 : rate;
  for (SampleSlot& s : mixer.slots) s.data = nullptr;
  for (MixerVoice& v : mixer.voices) v.active = 0;
  release_reset();
}

void wav_set_load_callback(LoadCallback fn) { mixer.load_callback = fn; }

int voice_start(int id, int flags, int volume) {
  if (!usable(id)) return 6;
  MixerVoice* voice = nullptr;
  for (MixerVoice& v : mixer.voices) {
    if (!v.active) {
      voice = &v;
      break;
    }
  }
  if (!voice) {  // steal the oldest voice that allows it
    for (MixerVoice& v : mixer.voices)
      if (!(v.flags & SOUND_FLAG_NOSTEAL) && (!voice || v.stamp < voice->stamp)) voice = &v;
    if (!voice) return 7;
    release_voice(*voice);  // the sound it was playing fades out instead of breaking off
  }
  int vol = volume_clamp(volume);
  voice->sample = id;
  voice->pos = 0;
  voice->frac = 0;
  voice->flags = flags & (SOUND_FLAG_LOOP | SOUND_FLAG_NOSTEAL);
  voice->volume = vol << VOLUME_SHIFT;
  voice->ramp_step = 0;
  voice->ramp_left = 0;
  voice->target = vol;
  voice->active = 1;
  voice->stamp = mixer.start_counter++;
  voice->sounded = 0;
  return 0;
}

void voice_stop_sample(int id) {
  for (MixerVoice& v : mixer.voices) {
    if (!v.active || v.sample != id) continue;
    release_voice(v);
    v.active = 0;
  }
}

void voice_set_volume(int id, int volume) {
  int vol = volume_clamp(volume);
  for (MixerVoice& v : mixer.voices) {
    if (!v.active || v.sample != id) continue;
    v.ramp_step = 0;
    v.ramp_left = 0;
    v.volume = vol << VOLUME_SHIFT;
    v.target = vol;
  }
}

void voice_fade(int id, int volume, uint32_t ms) {
  int vol = volume_clamp(volume);
  uint64_t rate = uint64_t(mixer.mix_rate);
  // Split so that long fades do not overflow.
  uint64_t frames = (ms % 1000) * rate / 1000 + (ms / 1000) * rate;
  for (MixerVoice& v : mixer.voices) {
    if (!v.active || v.sample != id) continue;
    v.target = vol;
    if (frames == 0) {
      if (vol == 0) release_voice(v);  // a stop at once: fade out what it was playing
      v.volume = vol << VOLUME_SHIFT;
      v.ramp_left = 0;
      v.ramp_step = 0;
      if (vol == 0) v.active = 0;
    } else {
      v.ramp_step = int32_t(((int64_t(vol) << VOLUME_SHIFT) - v.volume) / int64_t(frames));
      v.ramp_left = int32_t(frames > 0x7FFFFFFF ? 0x7FFFFFFF : frames);
    }
  }
}

void voices_stop_all() {
  for (MixerVoice& v : mixer.voices) {
    if (!v.active) continue;
    release_voice(v);
    v.active = 0;
  }
}

void sample_free(int id) {
  if (!usable(id)) return;
  voice_stop_sample(id);
  std::free(mixer.slots[id].data);
  mixer.slots[id].data = nullptr;
}

void samples_free_all() {
  voices_stop_all();
  for (int i = 0; i < SAMPLE_SLOTS; ++i) {
    std::free(mixer.slots[i].data);
    mixer.slots[i].data = nullptr;
  }
}

int sample_format(int id, int32_t* rate, int32_t* bits, uint32_t* length) {
  if (!usable(id)) return 6;
  if (rate) *rate = mixer.slots[id].rate;
  if (bits) *bits = mixer.slots[id].bits;
  if (length) *length = mixer.slots[id].length;
  return 0;
}

bool sample_is_playing(int id) {
  for (const MixerVoice& v : mixer.voices)
    if (v.active && v.sample == id) return true;
  return false;
}

uint32_t sample_position(int id) {
  const MixerVoice* v = newest_voice(id);
  return v ? v->pos : 0;
}

int sample_volume(int id) {
  const MixerVoice* v = newest_voice(id);
  return v ? v->volume >> VOLUME_SHIFT : 0;
}

int voices_active() {
  int n = 0;
  for (const MixerVoice& v : mixer.voices) n += v.active ? 1 : 0;
  return n;
}

// Each voice is mixed in runs that cannot reach the sample's end or the ramp's end, so the
// inner loops test nothing but their count; the result is the same as checking every frame.
// The releases of voices stopped since the last block are added after the voices.
void mix_voices(int16_t* out, uint32_t n) {
  for (MixerVoice& voice : mixer.voices) {
    if (!voice.active) continue;
    const SampleSlot& slot = mixer.slots[voice.sample];
    if (!slot.data) {  // freed under the voice: never read a dead block
      voice.active = 0;
      continue;
    }
    const int16_t* data = slot.data;
    const uint32_t length = slot.length;
    const uint32_t step_whole = slot.step >> 16;
    const uint32_t step_frac = slot.step & 0xFFFF;
    uint32_t pos = voice.pos;
    uint32_t frac = voice.frac;
    int32_t volume = voice.volume;
    int32_t ramp_left = voice.ramp_left;
    if (n > 0) voice.sounded = 1;
    uint32_t i = 0;
    while (i < n) {
      if (pos >= length) {
        if (!(voice.flags & SOUND_FLAG_LOOP)) {
          voice.active = 0;
          break;
        }
        pos %= length;  // the overshoot is kept
      }
      // Frames whose position stays inside the sample: each advances by at most step_whole + 1.
      uint32_t run = (length - 1 - pos) / (step_whole + 1) + 1;
      if (run > n - i) run = n - i;
      if (ramp_left > 0 && uint32_t(ramp_left) < run) run = uint32_t(ramp_left);
      int16_t* o = out + i;
      if (ramp_left > 0) {
        for (uint32_t k = 0; k < run; ++k) {
          o[k] = saturate(((int32_t(data[pos]) * (volume >> 9)) >> 15) + o[k]);
          volume += voice.ramp_step;
          frac += step_frac;
          pos += step_whole + (frac >> 16);
          frac &= 0xFFFF;
        }
        ramp_left -= int32_t(run);
        if (ramp_left == 0) {
          volume = voice.target << VOLUME_SHIFT;
          if (voice.target == 0) {
            voice.active = 0;
            break;
          }
        }
      } else if (volume == (VOLUME_UNITY << VOLUME_SHIFT)) {  // unity gain: added unscaled
        for (uint32_t k = 0; k < run; ++k) {
          o[k] = saturate(int32_t(data[pos]) + o[k]);
          frac += step_frac;
          pos += step_whole + (frac >> 16);
          frac &= 0xFFFF;
        }
      } else {
        const int32_t gain = volume >> 9;
        for (uint32_t k = 0; k < run; ++k) {
          o[k] = saturate(((int32_t(data[pos]) * gain) >> 15) + o[k]);
          frac += step_frac;
          pos += step_whole + (frac >> 16);
          frac &= 0xFFFF;
        }
      }
      i += run;
    }
    voice.pos = pos;
    voice.frac = frac;
    voice.volume = volume;
    voice.ramp_left = ramp_left;
  }
  release_mix(out, n);
}

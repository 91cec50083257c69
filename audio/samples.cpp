// The sample interface: every call checks that sound is on (audio/mixer.h), forwards to the
// voices and slots (audio/voice.h) or the WAV loader (audio/wav.h), and turns internal results
// into the public SoundResult codes.
#include "audio/samples.h"

#include "audio/mixer.h"
#include "audio/wav.h"

namespace {

// Calls that change something run the mixer or loader first and then pass through tell(), so the
// observer gets an event carrying the final result. While sound is off they skip the work but
// still send the event. The queries at the end send none and answer 0 or SOUND_UNAVAILABLE when
// sound is off.
SoundObserver observer;

bool on() { return sound_enabled(); }

// Hands back `result`, so a caller can report and return in one statement.
int tell(SoundCall call, SampleId id, int flags = 0, int volume = 0, uint32_t ms = 0, int result = 0,
         const char* name = nullptr) {
  if (observer) observer(SoundEvent{call, id, flags, volume, ms, name, result});
  return result;
}

}  // namespace

void sound_set_observer(SoundObserver fn) { observer = fn; }

// Internal 2 and 3 both become SOUND_BAD_FORMAT; 4 and any unlisted code fall through to
// SOUND_NO_MEMORY.
SoundResult sound_error_code(int internal) {
  switch (internal) {
    case 0:
      return SOUND_OK;
    case 1:
      return SOUND_CANNOT_OPEN;
    case 2:
      return SOUND_BAD_FORMAT;
    case 3:
      return SOUND_BAD_FORMAT;
    case 5:
      return SOUND_NO_SLOT;
    case 6:
      return SOUND_BAD_SAMPLE;
    case 7:
      return SOUND_NO_VOICE;
    default:
      return SOUND_NO_MEMORY;
  }
}

uint32_t frames_to_ms(uint32_t frames, uint32_t rate) {
  if (rate == 0) return 0;
  // Whole seconds are split off because frames * 1000 would overflow 32 bits above 4294967 frames.
  // 33075 frames at 22050 Hz give 500 + 1000 = 1500 ms.
  return (frames % rate) * 1000 / rate + (frames / rate) * 1000;
}

SampleId sound_load(const char* name) {
  // Equals -SOUND_UNAVAILABLE, the answer while sound is off.
  SampleId id = -1;
  if (on()) {
    int r = wav_load(name);
    // A negative r is an internal code: -5 maps to SOUND_NO_SLOT and returns as -6.
    id = r >= 0 ? r : -sound_error_code(-r);
  }
  return tell(SOUND_CALL_LOAD, id, 0, 0, 0, id, name);
}

SoundResult sound_play(SampleId id) {
  SoundResult r = on() ? sound_error_code(voice_start(id, 0, VOLUME_UNITY)) : SOUND_UNAVAILABLE;
  return tell(SOUND_CALL_PLAY, id, 0, VOLUME_UNITY, 0, r);
}

SoundResult sound_play_ex(SampleId id, int flags, int volume) {
  SoundResult r = on() ? sound_error_code(voice_start(id, flags, volume_clamp(volume))) : SOUND_UNAVAILABLE;
  // The event carries the volume as asked for, while the voice gets the clamped one.
  return tell(SOUND_CALL_PLAY_EX, id, flags, volume, 0, r);
}

void sound_stop(SampleId id) {
  if (on()) voice_stop_sample(id);
  tell(SOUND_CALL_STOP, id);
}

void sound_set_volume(SampleId id, int volume) {
  if (on()) voice_set_volume(id, volume);
  tell(SOUND_CALL_VOLUME, id, 0, volume);
}

void sound_fade_to(SampleId id, int volume, uint32_t ms) {
  if (on()) voice_fade(id, volume, ms);
  tell(SOUND_CALL_FADE, id, 0, volume, ms);
}

int sound_get_volume(SampleId id) { return on() ? sample_volume(id) : 0; }

void sound_stop_all() {
  if (on()) voices_stop_all();
  tell(SOUND_CALL_STOP_ALL, -1);
}

void sound_free(SampleId id) {
  if (on()) sample_free(id);
  tell(SOUND_CALL_FREE, id);
}

SoundResult sound_get_info(SampleId id, SoundInfo* info) {
  if (!on()) return SOUND_UNAVAILABLE;
  int32_t rate = 0, bits = 0;
  uint32_t length = 0;
  if (sample_format(id, &rate, &bits, &length) != 0) return SOUND_BAD_SAMPLE;
  // A null `info` just tests whether the id is usable; on failure the struct is left untouched.
  if (info) {
    info->rate = rate;
    info->bits = bits;
    info->length = int32_t(length);
    info->duration = int32_t(frames_to_ms(length, uint32_t(rate)));
  }
  return SOUND_OK;
}

int sound_is_playing(SampleId id) { return on() && sample_is_playing(id) ? 1 : 0; }

uint32_t sound_get_position_ms(SampleId id) {
  if (!on()) return 0;
  int32_t rate = 0;
  if (sample_format(id, &rate, nullptr, nullptr) != 0 || rate <= 0) return 0;
  // The position counts the sample's own frames, hence its rate and not the mix rate. The newest
  // active voice decides; with none it is 0.
  return frames_to_ms(sample_position(id), uint32_t(rate));
}

int sound_active_voices() { return on() ? voices_active() : 0; }

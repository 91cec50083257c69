// The sample interface that scenes and the caption typewriter call: thin guards around the
// mixer's voices and slots (audio/voice.h) and the WAV loader (audio/wav.h) that answer at
// once with fixed results while sound is off. Main line only.
#pragma once

#include <cstdint>

#include "audio/voice.h"  // SOUND_FLAG_LOOP, SOUND_FLAG_NOSTEAL

typedef int SampleId;  // slot 0..31; negative: not loaded
typedef int SoundResult;

constexpr SoundResult SOUND_OK = 0;
constexpr SoundResult SOUND_UNAVAILABLE = 1;
constexpr SoundResult SOUND_NO_MEMORY = 2;
constexpr SoundResult SOUND_CANNOT_OPEN = 3;
constexpr SoundResult SOUND_BAD_FORMAT = 4;
constexpr SoundResult SOUND_OLD_CARD = 5;
constexpr SoundResult SOUND_NO_SLOT = 6;
constexpr SoundResult SOUND_BAD_SAMPLE = 7;
constexpr SoundResult SOUND_NO_VOICE = 8;

struct SoundInfo {
  int32_t rate;      // Hz of the file
  int32_t bits;      // 8 or 16, of the file
  int32_t length;    // frames
  int32_t duration;  // ms
};

// What a scene asked of the sample interface, handed to an observer (a test harness, a
// statistics tool) after the call has been carried out.
enum SoundCall : int {
  SOUND_CALL_LOAD,      // name, result = the id or the negative code
  SOUND_CALL_PLAY,      // id, result
  SOUND_CALL_PLAY_EX,   // id, flags, volume, result
  SOUND_CALL_STOP,      // id
  SOUND_CALL_VOLUME,    // id, volume
  SOUND_CALL_FADE,      // id, volume, ms
  SOUND_CALL_STOP_ALL,  //
  SOUND_CALL_FREE,      // id
};

struct SoundEvent {
  SoundCall call;
  SampleId id;
  int flags;
  int volume;
  uint32_t ms;
  const char* name;  // the file asked for (load only), valid during the call
  int result;
};

typedef void (*SoundObserver)(const SoundEvent& event);
// Installs the observer (none to remove it); it sees every call, also while sound is off.
void sound_set_observer(SoundObserver observer);

SoundResult sound_error_code(int internal);
uint32_t frames_to_ms(uint32_t frames, uint32_t rate);

SampleId sound_load(const char* name);
SoundResult sound_play(SampleId id);
SoundResult sound_play_ex(SampleId id, int flags, int volume);
void sound_stop(SampleId id);
void sound_set_volume(SampleId id, int volume);
void sound_fade_to(SampleId id, int volume, uint32_t ms);
int sound_get_volume(SampleId id);
void sound_stop_all();
void sound_free(SampleId id);
SoundResult sound_get_info(SampleId id, SoundInfo* info);
int sound_is_playing(SampleId id);
uint32_t sound_get_position_ms(SampleId id);
int sound_active_voices();

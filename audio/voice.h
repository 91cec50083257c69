// The mixer's sample slots and its four voices: starting, stealing, volumes and linear ramps,
// and the mixing loop that adds the voices onto a block with 16-bit saturation. A voice that
// stops while it sounds leaves a few milliseconds of faded release behind (audio/release.h).
// Main line only (the WAV loader's callback runs on the main line too).
#pragma once

#include <cstdint>

constexpr int SAMPLE_SLOTS = 32;
constexpr int MIXER_VOICES = 4;
constexpr int MIX_BLOCK = 256;  // frames per mixing block
constexpr int32_t VOLUME_UNITY = 256;
constexpr int VOLUME_SHIFT = 16;  // voice volumes are 16.16

constexpr int SOUND_FLAG_LOOP = 1;
constexpr int SOUND_FLAG_NOSTEAL = 2;

struct SampleSlot {
  int16_t* data;    // mono frames, owned by the slot; null when the slot is free
  uint32_t length;  // frames
  uint32_t step;    // 16.16, source rate / mix rate, at least 1
  int32_t rate;     // Hz of the source file
  int32_t bits;     // 8 or 16, of the source file
};

struct MixerVoice {
  int32_t sample;  // SampleId being played
  uint32_t pos;    // frame index into the slot
  uint32_t frac;   // 0.16 fraction of the position
  int32_t active;
  int32_t flags;      // SOUND_FLAG_LOOP | SOUND_FLAG_NOSTEAL
  int32_t volume;     // 16.16, 0 .. 256.0
  int32_t ramp_step;  // 16.16, added once per mixed frame while ramp_left > 0
  int32_t ramp_left;  // frames left in the ramp
  int32_t target;     // integer volume at the end of the ramp
  uint32_t stamp;     // start order
  int32_t sounded;    // 1 once a frame of it has been mixed: stopping it then takes a release
};

typedef void (*LoadCallback)();

struct MixerState {
  SampleSlot slots[SAMPLE_SLOTS];
  MixerVoice voices[MIXER_VOICES];
  int32_t mix_rate;        // 11025 until mixer_init
  uint32_t start_counter;  // never reset
  LoadCallback load_callback;
  int16_t scratch[MIX_BLOCK];
};

extern MixerState mixer;

void mixer_init(int32_t rate);
void wav_set_load_callback(LoadCallback fn);

int voice_start(int id, int flags, int volume);  // 0, 6 bad or empty id, 7 no voice
void voice_stop_sample(int id);
void voice_set_volume(int id, int volume);
void voice_fade(int id, int volume, uint32_t ms);
void voices_stop_all();

void sample_free(int id);
void samples_free_all();
int sample_format(int id, int32_t* rate, int32_t* bits, uint32_t* length);  // 0 or 6
bool sample_is_playing(int id);
uint32_t sample_position(int id);
int sample_volume(int id);
int voices_active();

int volume_clamp(int v);

// Adds the active voices onto out[0..n), saturating.
void mix_voices(int16_t* out, uint32_t n);

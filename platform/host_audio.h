// The host's side of the virtual sound card: where the frames the card plays go.
//
// Caller contract:
// - host_audio_open() is called once by the host entry before machine_init; its result tells
//   whether an output exists (MachineConfig::sound_output = result != HOST_AUDIO_NONE).
//   DEMO_AUDIO chooses: unset or empty = the default audio device, "none" = no output, a path
//   ending in ".wav" = a 16-bit mono WAV file that receives every frame exactly as the card
//   played it, anything else = the name of an audio device. A device that cannot be opened
//   gives HOST_AUDIO_NONE (SDL2 does not fall back by itself).
// - Opening registers the output as the card's sink (sb16_set_sink): a file takes the card's
//   frames as they come, a device or the pull device in hand-overs of at most 128 frames, so
//   the ring is fed evenly. Closing removes the sink; the card then plays into nothing.
// - host_audio_play() is what the sink calls (platform/sb16.cpp, show's thread). For a
//   device it feeds a lock-free ring that SDL2's audio callback drains on its own thread,
//   resampling at a ratio trimmed by the ring's fill so that the card's clock (the machine's
//   time base) and the device's clock never drift apart; at most about 50 ms are queued.
// - host_audio_close() is called once at exit (it also finishes a WAV file). Both open and
//   close run on the show's thread.
#pragma once

#include <cstdint>

enum HostAudioOutput { HOST_AUDIO_NONE = 0, HOST_AUDIO_DEVICE = 1, HOST_AUDIO_FILE = 2, HOST_AUDIO_PULL = 3 };

int host_audio_open();  // a HostAudioOutput
void host_audio_close();
int host_audio_output();  // what host_audio_open chose; HOST_AUDIO_NONE when closed

// A device without SDL2, driven by the caller: host_audio_pull does what the audio callback
// does for `frames` mono frames at `device_rate`. For tests and tools that play the device's
// clock themselves.
int host_audio_open_pull(int device_rate);
void host_audio_pull(int16_t* out, uint32_t frames);

// Frames played by the card: mono signed 16-bit at `rate` Hz.
void host_audio_play(const int16_t* frames, uint32_t n, uint32_t rate);

struct HostAudioStats {
  uint64_t frames_in;      // handed over by the card
  uint64_t frames_out;     // written to the device or the file (device rate for a device)
  uint32_t underruns;      // callbacks that found the ring empty after it had been primed
  uint32_t dropped;        // frames refused because the ring was full or too far ahead
  int32_t fill;            // frames in the ring at the last callback
  int32_t correction_ppm;  // the last ratio trim, parts per million
};
HostAudioStats host_audio_stats();

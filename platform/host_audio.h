// The host's side of the virtual sound card: where the frames the card plays go. Needs no
// sound library itself; an audio device comes from a device backend the program installs
// (the SDL2 one is in the host library, platform/host.h).
//
// Caller contract:
// - host_audio_open() is called once by the host entry before machine_init; its result tells
//   whether an output exists (MachineConfig::sound_output = result != HOST_AUDIO_NONE).
//   DEMO_AUDIO chooses: unset or empty = the default audio device, "none" = no output, a path
//   ending in ".wav" = a 16-bit mono WAV file that receives every frame exactly as the card
//   played it, anything else = the name of an audio device. A device needs a backend
//   installed with host_audio_set_device first; without one, or when the device cannot be
//   opened, the result is HOST_AUDIO_NONE (there is no fall-back to another device).
// - Opening registers the output as the card's sink (sb16_set_sink): a file takes the card's
//   frames as they come, a device or the pull device in hand-overs of at most 128 frames, so
//   the ring is fed evenly. Closing removes the sink; the card then plays into nothing.
// - host_audio_play() is what the sink calls (platform/sb16.cpp, show's thread). For a
//   device it feeds a lock-free ring that the device's callback drains on its own thread,
//   resampling at a ratio trimmed by the ring's fill so that the card's clock (the machine's
//   time base) and the device's clock never drift apart; at most about 50 ms are queued.
// - host_audio_close() is called once at exit (it also finishes a WAV file, as it does at
//   process exit when nobody closed it). Open and close run on one thread, never while the
//   card plays on another.
#pragma once

#include <cstdint>

enum HostAudioOutput { HOST_AUDIO_NONE = 0, HOST_AUDIO_DEVICE = 1, HOST_AUDIO_FILE = 2, HOST_AUDIO_PULL = 3 };

int host_audio_open();  // a HostAudioOutput
void host_audio_close();
int host_audio_output();  // what host_audio_open chose; HOST_AUDIO_NONE when closed
// Why host_audio_open could not make the DEMO_AUDIO file (it then chose HOST_AUDIO_NONE), as a
// code for host_file_error_text (platform/host_files.h): a file that is not a regular file or a
// device counts as one that cannot be written. 0 otherwise. A write that fails later is told
// once on stderr.
int host_audio_file_error();

// A device without a sound library, driven by the caller: host_audio_pull does what a
// device's callback does for `frames` mono frames at `device_rate`. For tests and tools that
// play the device's clock themselves.
int host_audio_open_pull(int device_rate);
void host_audio_pull(int16_t* out, uint32_t frames);

// What an opened device plays.
struct HostAudioDeviceFormat {
  int rate;             // frames per second
  int channels;         // samples per frame; each carries the same mono sample
  int callback_frames;  // frames the device asks for per callback
};

// An audio device backend for host_audio_open.
struct HostAudioDevice {
  // Opens the named device (null = the default) without starting it, asking for mono signed
  // 16-bit at `rate` Hz in callbacks of `callback_frames`; fills in what the device gives.
  // False when there is no such device.
  bool (*open)(const char* name, int rate, int callback_frames, HostAudioDeviceFormat* have);
  // From now on the device's callback calls host_audio_device_fill.
  void (*start)();
  // Closes the device; no callback runs once it has returned.
  void (*close)();
};
// Installs the backend host_audio_open uses for a device choice; null = none.
void host_audio_set_device(const HostAudioDevice* device);
// The device callback's work, on the device's thread: `frames` frames of `channels` samples.
void host_audio_device_fill(int16_t* out, uint32_t frames, int channels);

// Frames played by the card: mono signed 16-bit at `rate` Hz.
void host_audio_play(const int16_t* frames, uint32_t n, uint32_t rate);

struct HostAudioStats {
  uint64_t frames_in;      // handed over by the card
  uint64_t frames_out;     // written to the device or the file (device rate for a device)
  uint64_t frames_taken;   // card frames a device has taken from the ring (not those cut)
  uint32_t underruns;      // callbacks that found the ring empty after it had been primed
  uint32_t dropped;        // frames refused because the ring was full or too far ahead
  int32_t fill;            // frames in the ring at the last callback
  int32_t correction_ppm;  // the last ratio trim, parts per million
};
HostAudioStats host_audio_stats();

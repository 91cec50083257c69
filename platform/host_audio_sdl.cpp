// The SDL2 audio device backend of the host audio output (platform/host_audio.h): opens the
// device SDL2 names, and its callback, on SDL's own thread, asks the output for the frames.
#include "platform/host.h"
#include "platform/host_audio.h"

#include <SDL.h>

namespace {

// Opening asks for mono 16-bit sound but takes the rate and channel count the device prefers, and
// reports them back. The device starts out paused, so no callback runs until it is started. The
// callback and the control functions share one static record, so one device is open at a time.
struct SdlAudio {
  SDL_AudioDeviceID device;
  int channels;
};

SdlAudio sdl_audio;

void SDLCALL audio_callback(void*, Uint8* stream, int len) {
  int channels = sdl_audio.channels;
  // SDL counts bytes, the output counts frames: 4096 bytes in stereo are 2048 samples, or 1024
  // frames.
  host_audio_device_fill(reinterpret_cast<int16_t*>(stream),
                         uint32_t(len) / sizeof(int16_t) / uint32_t(channels), channels);
}

bool open_device(const char* name, int rate, int callback_frames, HostAudioDeviceFormat* have) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{}, got{};
  want.freq = rate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = Uint16(callback_frames);
  want.callback = audio_callback;
  // The sample format may not change, so SDL converts where needed and the callback can rely on
  // int16_t.
  sdl_audio.device = SDL_OpenAudioDevice(name, 0, &want, &got,
                                         SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (sdl_audio.device == 0 || got.freq <= 0 || got.channels < 1) {
    if (sdl_audio.device) SDL_CloseAudioDevice(sdl_audio.device);
    sdl_audio.device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // Must be set before start_device, as the callback divides by it.
  sdl_audio.channels = got.channels;
  have->rate = got.freq;
  have->channels = got.channels;
  have->callback_frames = got.samples;
  return true;
}

void start_device() { SDL_PauseAudioDevice(sdl_audio.device, 0); }

void close_device() {
  if (sdl_audio.device) SDL_CloseAudioDevice(sdl_audio.device);
  sdl_audio.device = 0;
  // Balances the SDL_InitSubSystem of a successful open; a failed open has already done so itself.
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

const HostAudioDevice SDL_DEVICE = {open_device, start_device, close_device};

}  // namespace

void host_audio_use_sdl_device() { host_audio_set_device(&SDL_DEVICE); }

// Public calls of the module player. Each is a guard around the player: while sound is off
// (no card live, or before sound_init) they do nothing or give the fixed answer, so callers
// never need to ask whether sound is available.
#include "audio/mixer.h"
#include "audio/module_internal.h"

static bool sound_on() { return sound_enabled(); }

// Reader results to the public codes: 0 ok, 1 cannot open, 2 and 3 bad file, 4 no memory.
static int public_code(int read_result) {
  switch (read_result) {
    case MODULE_READ_OK:
      return MODULE_OK;
    case MODULE_READ_CANNOT_OPEN:
      return MODULE_CANNOT_OPEN;
    case MODULE_READ_FAILED:
    case MODULE_READ_NOT_S3M:
      return MODULE_BAD_FORMAT;
    default:
      return MODULE_NO_MEMORY;
  }
}

int module_load(const char* name) {
  if (!sound_on()) return MODULE_UNAVAILABLE;
  int r = public_code(module_read(name));
  if (r == MODULE_OK) module_song.paused = 1;
  return r;
}

int module_start(const char* name) {
  int r = module_load(name);
  if (r == MODULE_OK) module_play();
  return r;
}

void module_play() {
  if (sound_on()) module_song.paused = 0;
}

void module_resume() { module_play(); }

void module_pause() {
  if (sound_on()) module_song.paused = 1;
}

void module_free() {
  if (sound_on()) module_unload();
}

int module_is_playing() {
  if (!sound_on()) return 0;
  const ModuleSong& m = module_song;
  return m.loaded && m.playing && !m.paused ? 1 : 0;
}

int module_take_end_flag() {
  if (!sound_on()) return 0;
  int flag = module_song.wrapped;
  module_song.wrapped = 0;
  return flag;
}

void module_fade_in(uint32_t ms) {
  if (sound_on()) module_fade_to(100, ms);
}

void module_fade_out(uint32_t ms) {
  if (sound_on()) module_fade_to(0, ms);
}

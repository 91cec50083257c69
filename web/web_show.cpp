// The show's entry points for the web page (web/demo_host.js): the show on the simulated PC
// in the recording variant, looping as a live show does, one pass per call, and the last
// pass's frame, palette and sound in the module's memory for the page to read. The page owns
// the timing; nothing here waits. Data files are the ones packed into the page.
#include <emscripten/emscripten.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "audio/mixer.h"
#include "core/clock.h"
#include "platform/vga.h"
#include "show/show_hash.h"
#include "show/show_headless.h"

namespace {

ShowPass last;

}  // namespace

extern "C" {

// Opens the show afresh at a scene (an index into the show's order), as the program's /SCENE
// starts it: the page's start and its scene list. 1 on success.
EMSCRIPTEN_KEEPALIVE int web_open(int first_scene) {
  if (first_scene < 0 || first_scene >= SCENE_COUNT) return 0;
  ShowConfig config = show_headless_config();
  config.time_limit_set = 1;  // after the credits the show starts over, as it does live
  config.first_scene = first_scene;
  if (!show_headless_open("/", config)) return 0;
  last = ShowPass{};
  last.frame = show_state.grab.frame;
  last.palette = show_state.grab.shown_palette;
  last.audio = show_state.audio;
  last.scene = first_scene;
  return 1;
}

// One pass; 0 once the show is over (after Esc), until a scene is chosen.
EMSCRIPTEN_KEEPALIVE int web_pass() { return show_pass(&last); }

EMSCRIPTEN_KEEPALIVE const uint8_t* web_frame() { return last.frame; }
EMSCRIPTEN_KEEPALIVE const uint8_t* web_palette() { return last.palette; }
EMSCRIPTEN_KEEPALIVE const int16_t* web_audio() { return last.audio; }
EMSCRIPTEN_KEEPALIVE int web_scene() { return last.scene; }

// The facts the page needs of the show, read from where the show keeps them: the scenes, their
// titles (UTF-8, NUL-ended) and lengths, the passes a second and the sound of one pass.
EMSCRIPTEN_KEEPALIVE int web_scene_count() { return SCENE_COUNT; }
EMSCRIPTEN_KEEPALIVE const char* web_scene_title(int index) {
  return index >= 0 && index < SCENE_COUNT ? scene_order[index]->title : "";
}
// The passes of a scene played from its start: the last pass a link into it can name.
EMSCRIPTEN_KEEPALIVE int web_scene_passes(int index) {
  return index >= 0 && index < SCENE_COUNT ? int(show_scene_passes(index)) : 0;
}
EMSCRIPTEN_KEEPALIVE int web_passes_per_second() { return int(CLOCK_TICKS_PER_SECOND); }
EMSCRIPTEN_KEEPALIVE int web_samples_per_pass() { return int(SHOW_PASS_SAMPLES); }
EMSCRIPTEN_KEEPALIVE int web_sample_rate() { return int(MIX_RATE); }

// The last pass's palette as 256 colours in a canvas's byte order (red, green, blue, opaque),
// through the DAC's conversion, as the program's window shows them.
EMSCRIPTEN_KEEPALIVE const uint32_t* web_colours() {
  static uint32_t colours[256];
  uint8_t* bytes = reinterpret_cast<uint8_t*>(colours);
  for (int i = 0; i < 256; i++) {
    for (int c = 0; c < 3; c++) bytes[i * 4 + c] = vga_dac_to_8bit(last.palette[i * 3 + c]);
    bytes[i * 4 + 3] = 255;
  }
  return colours;
}

// Esc on the virtual PC's keyboard, taken by the show's own keyboard handler: the next pass
// does not run.
EMSCRIPTEN_KEEPALIVE void web_escape() { show_headless_escape(); }

// The hashes of the last pass's frame, palette and sound as the pass runner prints them: three
// 16-digit hexadecimal numbers separated by spaces, in a text of this module's.
EMSCRIPTEN_KEEPALIVE const char* web_pass_hashes() {
  static char text[52];
  const ShowPassHashes h = show_pass_hashes(last);
  std::snprintf(text, sizeof text, "%016" PRIx64 " %016" PRIx64 " %016" PRIx64, h.frame, h.palette, h.sound);
  return text;
}
}

// The show's entry points for the web page (web/demo_host.js): the show on the simulated PC
// in the recording variant, looping as a live show does, one pass per call, and the last
// pass's frame, palette and sound in the module's memory for the page to read. The page owns
// the timing; nothing here waits. Data files are the ones packed into the page.
#include <emscripten/emscripten.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "core/keyboard.h"
#include "show/sequencer.h"
#include "show/show_hash.h"
#include "show/show_headless.h"

namespace {

ShowPass last;

}  // namespace

extern "C" {

// Opens the show afresh at a scene (0..12), as the program's /SCENE starts it: the page's start
// and its scene list. 1 on success.
EMSCRIPTEN_KEEPALIVE int web_open(int first_scene) {
  if (first_scene < 0 || first_scene >= SCENE_COUNT) return 0;
  ShowConfig config = show_headless_config();
  config.time_limit_set = 1;  // after the credits the show starts over, as it does live
  config.first_scene = first_scene;
  if (!show_headless_open("/", config)) return 0;
  last = ShowPass{show_state.grab.frame, show_state.grab.shown_palette, show_state.audio, 0, first_scene, 0};
  return 1;
}

// One pass; 0 once the show is over (after Esc), until a scene is chosen.
EMSCRIPTEN_KEEPALIVE int web_pass() { return show_pass(&last); }

EMSCRIPTEN_KEEPALIVE const uint8_t* web_frame() { return last.frame; }
EMSCRIPTEN_KEEPALIVE const uint8_t* web_palette() { return last.palette; }
EMSCRIPTEN_KEEPALIVE const int16_t* web_audio() { return last.audio; }
EMSCRIPTEN_KEEPALIVE int web_scene() { return last.scene; }

// Esc, as the show's own keyboard handler takes it.
EMSCRIPTEN_KEEPALIVE void web_escape() { stop_requested = 1; }

// The hashes of the last pass's frame, palette and sound as the pass runner prints them: three
// 16-digit hexadecimal numbers separated by spaces, in a text of this module's.
EMSCRIPTEN_KEEPALIVE const char* web_pass_hashes() {
  static char text[52];
  const ShowPassHashes h = show_pass_hashes(last);
  std::snprintf(text, sizeof text, "%016" PRIx64 " %016" PRIx64 " %016" PRIx64, h.frame, h.palette, h.sound);
  return text;
}
}

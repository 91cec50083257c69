// The hooks through which the middle layers reach the show's own services: the caption's key
// click (scenes/scene_services.h), the font module's fatal path (the shutdown's machine state)
// and the engine's turn for the mixer (audio/mixer.h). Installing them again changes nothing.
#include "show/show.h"

#include "audio/mixer.h"
#include "core/clock.h"
#include "core/keyboard.h"
#include "core/present.h"
#include "scenes/scene_services.h"
#include "engine/pump.h"
#include "gfx/caption.h"
#include "gfx/font.h"

namespace {

bool key_click_loaded() { return key_click_sample >= 0; }

// Text mode, the keyboard and timer vectors and the PIT rate back as the shutdown leaves
// them; the font module then exits with code 1.
void restore_before_fatal_exit() {
  set_video_mode(3);
  keyboard_remove();
  clock_stop();
}

}  // namespace

void show_install_hooks() {
  caption_key_click = play_key_click;
  caption_click_ready = key_click_loaded;
  font_set_fatal_hook(restore_before_fatal_exit);
  engine_set_pump(sound_pump);
}

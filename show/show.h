// The show as one steppable pass, and the show's own record.
//
// show_open starts every subsystem in the show's order and selects the first scene; each
// show_pass then runs one pass of the main loop (the current scene's driver step) and hands out
// what it produced: the frame, its palette as shown, and, when the show renders its sound, the
// pass's 315 samples. A pass never waits: whoever calls it (the live loop, the recording, the
// stills tool, the benchmark, the scene tests, the web page) owns the waiting. In the recording
// variant the show's clock moves exactly one tick per pass.
//
// Leans on the sequencer (show/sequencer.h), the frame clock and the present hook (core/), the
// palette (gfx/palette.h) and the mixer (audio/mixer.h). Main line only; one show per process.
#pragma once

#include <cstdint>

#include "show/sequencer.h"
#include "show/show_grab.h"

constexpr uint32_t SHOW_PASS_SAMPLES = 315;  // 22050 Hz / 70: the sound of one tick

struct ShowConfig {
  // 1: the recording variant: the clock is frozen and moves one tick per pass, and the mixer
  // runs alone, rendering each pass's sound (a /REC recording, the tools, the web page);
  // 0: live, on the frame clock, with the sound card fed as it plays.
  int recording;
  // With recording: 1 when the show starts over after its last scene (a recording with a time
  // limit, the web page), 0 when it ends there. A live show always starts over.
  int time_limit_set;
  int first_scene;  // index into scene_order: the scene the show starts at (/SCENE)
  int idle;         // 0: the tick waits spin (/NOIDLE)
};

// What one pass produced. The pointers stay valid until the next pass.
struct ShowPass {
  const uint8_t* frame;    // 64000 bytes: what the pass presented, else the last picture again
  const uint8_t* palette;  // 768 bytes, 6-bit, after every fade: the palette it is shown with
  const int16_t* audio;    // SHOW_PASS_SAMPLES samples of the pass's sound; null when live
  int presented;           // 1 when the scene presented a frame during the pass
  int scene;               // the scene (index into scene_order) whose driver ran
  uint32_t elapsed;        // its elapsed ticks as the driver saw them (0 when it began the scene)
  uint64_t step_ns;        // host time the scene's step took (its drawing and present)
};

// The show's record. The flags with a reader elsewhere are written in one place each, said
// beside them.
struct ShowState {
  int open;
  int recording;  // written by show_open from the configuration
  // The show is over: set by show_pass when the stop request (Esc) was seen or the sequence
  // has ended (a recording without a time limit has played its last scene), and by show_end
  // when the driver's consumer has finished (the recorder reached its limit or failed).
  int quit_requested;
  uint32_t passes;                   // passes since show_open or the last show_select_scene
  SceneSequencer sequencer;          // which scene runs; the show calls it, it never calls back
  ShowGrab grab;                     // the picture each pass hands out
  int16_t audio[SHOW_PASS_SAMPLES];  // the last pass's sound (recording variant)
};

extern ShowState show_state;

// Starts the show on the booted machine: 1, or 0 when the back buffer cannot be had (nothing
// else is changed then). Opening an open show closes it first.
int show_open(const ShowConfig& config);
// One pass. 1 when it ran; 0 once the show is over (nothing runs then).
int show_pass(ShowPass* out);
// The show is over at its next pass: the driver's consumer has finished.
void show_end();
// 1 once the show is over or the stop request is pending: the next pass will not run.
int show_over();
// Scene index (into scene_order) as if the sequence had reached it: any begun scene is ended first, and
// a show that was over (its end, or a stop request) runs again.
void show_select_scene(int index);
// Ends any begun scene, releases what the scenes keep across the show (fonts, the key click,
// the snapshots) and shuts every subsystem down in the show's order.
void show_close();

// Connects the middle layers to the show's services: the caption's key click, the font
// module's fatal path and the engine's pump (show/show_hooks.cpp). show_open calls it; tests
// that run the show's code without opening it call it too. Calling it again changes nothing.
void show_install_hooks();

// What a pass runs between the grab's begin and end: the current scene's driver step in the
// show; a bench that draws pictures of its own on the opened show runs its own.
typedef void (*ShowStep)(void* context);
// One pass around a step, in the order every pass keeps, written here once: the grab begun,
// the step, the picture and its palette as shown, then in the recording variant the pass's
// sound rendered and the clock moved on one tick. Fills everything of out but the scene and
// its elapsed ticks. show_pass runs it over the sequencer.
void show_pass_around(ShowStep step, void* context, ShowPass* out);

// The arithmetic of passes, for whoever has no pass to read (a recording's file): each scene
// takes its duration plus the pass that ends it; after the last scene the show may start over
// with the first.
// The passes scene index takes when it plays whole.
uint32_t show_scene_passes(int index);
// The pass at which scene index begins when the show starts from its first scene.
uint32_t show_scene_first_pass(int index);
// The scene and its elapsed ticks at a pass counted from the start of scene first, as the
// show runs when it starts over after the last scene (a show that ends there ends first).
void show_pass_scene(int first, uint32_t pass, int* index, uint32_t* elapsed);
// Passes from the start of scene first to the end of the last scene: the frames of a recording
// without a time limit that starts there.
uint32_t show_passes_from(int first);

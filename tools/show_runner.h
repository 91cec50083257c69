// The show driven pass by pass on the simulated virtual PC, headless, exactly as a headless
// /REC recording runs it (the same start-up, one tick of show time per pass, the mixer pulled
// 315 samples a pass), but with each pass's frame and sound kept in memory instead of encoded.
// The stills tool, the scene benchmark and the scene test harness stand on it.
// Leans on the program's start-up (core/main.h), the sequencer, the present hooks, the palette
// and the mixer. Main line only; one runner per process.
#pragma once

#include <cstdint>

constexpr uint32_t RUNNER_SAMPLES_PER_PASS = 315;  // 22050 Hz / 70

struct RunnerState {
  int booted;
  uint32_t passes;                         // passes run since the last runner_select_*
  uint8_t frame[64000];                    // the recorded frame of the last pass
  uint8_t palette[768];                    // its palette as shown (6-bit, after every fade)
  int16_t audio[RUNNER_SAMPLES_PER_PASS];  // the last pass's sound
  int presented;                           // the last pass presented a frame
  uint64_t scene_ns;                       // what the last pass spent in the scene's step (draw and present)
  // Private: the grab of the present hook and the palette carried from the previous pass.
  uint8_t grabbed_palette[768];
  uint8_t carried_palette[768];
};

extern RunnerState runner;

// Boots the simulated PC (no display, no sound output) and starts the show's services as a
// recording does; data files are looked up in data_dir (the program's own folder is searched
// first, as on DOS). 0 when the back buffer cannot be had.
int runner_boot(const char* data_dir);
// Ends any begun scene, shuts the services down and leaves the machine off.
void runner_shutdown();
// The first scene of the sequence, as the program starts it.
void runner_select_show();
// Scene index (0..12) as if the sequence had reached it; any begun scene is ended first.
void runner_select_scene(int index);
// One main-loop pass. Returns 0 once the show is over (the last scene of a sequence that does
// not loop has ended), else 1.
int runner_pass();
// The pass at which scene index begins when the show starts from its first scene: each scene
// takes its duration plus the pass that begins it.
uint32_t runner_scene_first_pass(int index);
// The scene (0..12) and its elapsed ticks at a pass of the show from its start.
void runner_pass_scene(uint32_t pass, int* index, uint32_t* elapsed);
// Passes of the whole show from its start to the end of the last scene.
uint32_t runner_show_passes();

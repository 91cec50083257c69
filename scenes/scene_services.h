// Services every scene uses around the scene protocol: the common set-up (sine table, fonts,
// key-click sample, random seed, caption brightness), the common tear-down at the end of the
// show's sequence, the fade curve, and twelve snapshot slots holding a frame and its palette
// for a later scene. Leans on engine/numeric.h, gfx/font.h, gfx/palette.h, audio/samples.h and
// the back buffer (core/present.h). Main line only.
#pragma once

#include <cstdint>

#include "audio/samples.h"

constexpr int SNAPSHOT_SLOTS = 12;
constexpr int SNAPSHOT_FRAME_BYTES = 64000;
constexpr int SNAPSHOT_PALETTE_BYTES = 768;
extern const char* const KEY_CLICK_PATH;  // "audios\touche.wav"

// The key click; negative when not loaded (also read by the caption typewriter).
extern SampleId key_click_sample;

void scene_begin_common(uint32_t seed);
void scene_end_common();
void play_key_click();
// Brightness 0..256 for a driver's phase (0 fade-in, 1 steady, 2 fade-out) and permille.
int fade_level(int phase, uint32_t permille);
void snapshot_save(int slot);
// 1 with both pointers set when the slot holds a snapshot; else 0, outputs untouched.
int snapshot_get(int slot, const uint8_t** frame, const uint8_t** palette);

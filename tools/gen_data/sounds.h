// The show's fifteen sound effects, synthesised from noise, filters,
// oscillators and envelopes. Each renderer returns the finished samples
// (peaks already set) and the format its file is written in.
#pragma once

#include "tools/gen_data/wav_writer.h"

#include <vector>

// Loudest sample of any effect, as a fraction of full scale: four voices at
// this level rarely drive the mixer into saturation.
constexpr double SOUND_PEAK_ONESHOT = 0.36;
constexpr double SOUND_PEAK_LOOP = 0.30;

// All effects, in a fixed order (the order they are written in).
std::vector<GenSound> sounds_render_all();

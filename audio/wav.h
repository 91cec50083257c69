// The WAV loader: reads an uncompressed PCM RIFF/WAVE file (8 or 16 bits, mono or stereo) into
// the lowest free sample slot as mono signed 16-bit frames at the file's own rate, calling the
// mixer's load callback after every 128 frames. Main line only.
#pragma once

constexpr int WAV_BLOCK_FRAMES = 128;

// The slot index 0..31, or -1 cannot open, -3 not a usable PCM WAVE file, -4 no memory,
// -5 every slot in use.
int wav_load(const char* name);

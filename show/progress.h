// A recording's progress on standard error, when that is a terminal: one line rewritten in
// place (frames, percent of the whole, frames per second, time left), cleared when the
// recording ends, so that the report lines on standard output stay as they are. Nothing at
// all when standard error is not a terminal. Main line only.
#pragma once

#include <cstdint>

// total: the frames the recording will hold (the time limit, or the whole show's passes).
void progress_begin(uint32_t total);
// After each recorded frame: redraws the line at most four times a second, the first time
// half a second in, so a short recording shows nothing.
void progress_update(uint32_t frames);
// Clears the line if one was drawn.
void progress_end();
// The line for `frames` of `total` after `seconds`: "Enregistrement : ... \033[K" without the
// carriage return; exposed for its test.
void progress_format(uint32_t frames, uint32_t total, double seconds, char* out, unsigned size);

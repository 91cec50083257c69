// The program: options, the show opened as they ask, the live loop or the recording over its
// passes, the shutdown and the recording report.
#pragma once

#include <cstdint>

#include "core/options.h"

// Runs the whole program on the show's thread and returns its exit code.
int show_main(int argc, char** argv);
// The live driver of the opened show, until the show is over: one pass per tick at most, each
// presented frame shown at the next tick.
void show_run_live();

// A recording as the options ask, in the steps the program and the web page's recorder share,
// on a booted machine: the show opened in the recording variant at the options' scene, the
// time limit and the recorder opened on the options' file (1; 0 when the show cannot start,
// and nothing is open then); one pass recorded per call, each frame also shown at once unless
// /FAST (1 while it goes on, 0 once the show is over); then the recorder and the show closed,
// which gives the report's result code.
int show_recording_open(const ProgramOptions& options);
int show_recording_pass();
int32_t show_recording_close();
// The frames such a recording holds when nothing stops it: the time limit, or the passes from
// its first scene to the end of the last.
uint32_t show_recording_frames(const ProgramOptions& options);

// The report's second line for n recorded frames: "%lu images, %lu,%02lu s\n".
void format_frame_report(unsigned long frames, char* out, unsigned long size);
// The report's two lines, "Enregistrement %s : %s\n" with the file and the result's text and
// the frame line; returns their length as snprintf does.
int format_recording_report(const char* path, int32_t code, unsigned long frames, char* out,
                            unsigned long size);

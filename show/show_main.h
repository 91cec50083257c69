// The program: options, the show opened as they ask, the live loop or the recording over its
// passes, the shutdown and the recording report.
#pragma once

// Runs the whole program on the show's thread and returns its exit code.
int show_main(int argc, char** argv);
// The program's two drivers of the opened show, each until the show is over. Live: one pass
// per tick at most, each presented frame shown at the next tick. Recording: every pass one
// frame of the opened recorder, with preview shown at once as well (a /FAST recording has no
// window to show it in).
void show_run_live();
void show_run_recording(bool preview);
// The report's second line for n recorded frames: "%lu images, %lu,%02lu s\n".
void format_frame_report(unsigned long frames, char* out, unsigned long size);

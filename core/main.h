// The show's entry: start-up, main loop, shutdown and the recording report.
#pragma once

// Runs the whole program on the show's thread and returns its exit code.
int show_main(int argc, char** argv);
// Connects the middle layers to the show's services: the caption's key click, the font
// module's fatal path and the engine's pump (core/show_hooks.cpp). show_start calls it first;
// tests and tools that run the show's code call it too. Calling it again changes nothing.
void show_install_hooks();
void shutdown_all();
// The start-up of every subsystem in the show's order, as for a recording (record 1: the mixer
// alone, rendered on demand) or a live show; 0 when the back buffer cannot be had. Options are
// read from program_options. Programs that drive the show themselves (the stills tool, the
// scene harness) use it with their own frame grab in place of the recorder's.
int show_start(int record);
// Selects the first scene of the sequence, with the end-of-scene callback that moves through it.
void show_begin_sequence();
// The report's second line for n recorded frames: "%lu images, %lu,%02lu s\n".
void format_frame_report(unsigned long frames, char* out, unsigned long size);

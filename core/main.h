// The show's entry: start-up, main loop, shutdown and the recording report.
#pragma once

// Runs the whole program on the show's thread and returns its exit code.
int show_main(int argc, char** argv);
void shutdown_all();
// The report's second line for n recorded frames: "%lu images, %lu,%02lu s\n".
void format_frame_report(unsigned long frames, char* out, unsigned long size);

// The last resort behind a stop request. Esc, Ctrl+C, SIGTERM and closing the window reach the
// show through its keyboard (and, a second later, the force-stop hook, platform/host.h); neither
// helps when the show's thread is stuck in a system call (a file that never answers, a terminal
// whose output was stopped). The guard is a thread of its own: from the first stop request it
// gives the process a few seconds to end, then runs the program's rescue (which may close the
// recording and say why) and ends the process with the rescue's exit code.
//
// Caller contract: the process entry calls host_stop_guard_start once, early, from its main
// thread, and host_stop_guard_stand_down when it is about to return normally. Stop requests
// call host_stop_guard_arm from any thread or from a signal handler.
#pragma once

// Starts the guard: `seconds` after the first host_stop_guard_arm, unless the guard was stood
// down, it calls rescue on its own thread and ends the process (_exit) with its result. Should
// the rescue not return within HOST_STOP_GUARD_RESCUE_SECONDS, the process ends with exit code 1.
// progress, when given, is a count any thread may read that grows while the process does useful
// work on its way out (a recording's frames still going into the file): while it grew over the
// last second, the process is not stuck and the deadline moves on by a second.
void host_stop_guard_start(int seconds, int (*rescue)(), unsigned (*progress)() = nullptr);
constexpr unsigned HOST_STOP_GUARD_RESCUE_SECONDS = 2;
// A stop request was made. Async-signal-safe; later calls change nothing.
void host_stop_guard_arm();
// The process ends by itself: the guard does nothing from now on. Should the rescue already be
// running, the caller waits for it to end the process.
void host_stop_guard_stand_down();

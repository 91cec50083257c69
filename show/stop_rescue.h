// What the process does when its show has not answered a stop request within a few seconds
// (the stop guard, platform/host_stop_guard.h, calls it on its own thread while the show's
// thread is stuck somewhere): it finishes the recording if no frame is under way, prints the
// report as the show would, says on standard error that the show did not stop, and gives the
// exit code. It writes with write(2), each stream from a helper thread it waits on briefly,
// since the stuck thread may hold a stream's lock or be stuck writing to the same terminal.
#pragma once

// seconds: the guard's delay, for the message. show_finished: the show's thread has already
// returned with show_exit_code (the process is stuck in its own teardown): nothing to add.
int show_stop_rescue(int seconds, bool show_finished, int show_exit_code);

// Standard input as the headless keyboard (host_headless.cpp): an Esc byte presses the Esc
// key. Whatever comes in and however fast (a terminal, a pipe, a file, /dev/zero or
// /dev/urandom), it costs the show no more than a quiet input: the descriptor is read in
// blocks, one Esc is pressed once (one is enough: it ends the show), and after a full block (a
// flood) the input rests a while before the next read, as after end of input it is no longer
// read at all. Main thread of the host only; the times are the caller's (milliseconds on any
// steady clock), so that what the loop waits for can be told without waiting.
#pragma once

#include <cstdint>

constexpr uint32_t HOST_INPUT_BLOCK = 65536;  // bytes taken by one read at most
constexpr int HOST_INPUT_REST_MS = 20;        // no read for this long after a full block

struct HostInput {
  int fd;                 // the descriptor read
  bool open;              // more may come: not at its end, no read error
  bool escape;            // an Esc byte came: the input has done its work
  int64_t rest_until_ms;  // a flood: nothing is read before then
};

void host_input_begin(HostInput* input, int fd);
// Whether the loop should wait on the descriptor at now_ms (open, no Esc yet, not resting);
// otherwise it has nothing to read and waits for its other work alone.
bool host_input_wanted(const HostInput* input, int64_t now_ms);
// Takes what the descriptor holds (poll said it is ready): one read of a block at most. True
// when it held the first Esc byte, which the caller presses. End of input or an error closes
// the input; a full block rests it until now_ms + HOST_INPUT_REST_MS.
bool host_input_read(HostInput* input, int64_t now_ms);
// The descriptor cannot be waited on (poll failed or says it is invalid): nothing more is read.
void host_input_close(HostInput* input);

// The headless keyboard's input (see host_input.h): block reads, one Esc, a rest after a flood.
#include "platform/host_input.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

void host_input_begin(HostInput* input, int fd) {
  input->fd = fd;
  input->open = true;
  input->escape = false;
  input->rest_until_ms = 0;
}

bool host_input_wanted(const HostInput* input, int64_t now_ms) {
  return input->open && !input->escape && now_ms >= input->rest_until_ms;
}

bool host_input_read(HostInput* input, int64_t now_ms) {
  if (!host_input_wanted(input, now_ms)) return false;
  unsigned char block[HOST_INPUT_BLOCK];
  ssize_t n = ::read(input->fd, block, sizeof block);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  if (n <= 0) {
    input->open = false;  // end of input (or a descriptor that fails): nothing more will come
    return false;
  }
  if (size_t(n) == sizeof block) input->rest_until_ms = now_ms + HOST_INPUT_REST_MS;
  if (!std::memchr(block, 0x1B, size_t(n))) return false;
  input->escape = true;
  return true;
}

void host_input_close(HostInput* input) { input->open = false; }

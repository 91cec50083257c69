// The growable byte run (see byte_buffer.h).
#include "recorder/byte_buffer.h"

#include <cstdlib>
#include <cstring>

int byte_buffer_reserve(ByteBuffer* b, uint32_t bytes) {
  if (bytes <= b->capacity) return 1;
  // Counted in 64 bits so that doubling cannot wrap to 0 and loop forever; a first request for
  // 100000 bytes gets 131072.
  uint64_t capacity = b->capacity ? b->capacity : 65536;
  while (capacity < bytes) capacity *= 2;
  if (capacity > 0xFFFFFFFFu) capacity = bytes;
  // Kept apart from b->data, since a failed realloc leaves the old block allocated.
  void* grown = realloc(b->data, size_t(capacity));
  if (grown == nullptr) {
    b->failed = 1;
    return 0;
  }
  b->data = static_cast<uint8_t*>(grown);
  b->capacity = uint32_t(capacity);
  return 1;
}

int byte_buffer_append(ByteBuffer* b, const void* data, uint32_t count) {
  if (count == 0) return 1;
  // A sum wrapped to 32 bits would pass the reserve and let memcpy overrun.
  if (uint64_t(b->size) + count > 0xFFFFFFFFu || !byte_buffer_reserve(b, b->size + count)) {
    b->failed = 1;
    return 0;
  }
  memcpy(b->data + b->size, data, count);
  b->size += count;
  return 1;
}

void byte_buffer_clear(ByteBuffer* b) {
  b->size = 0;
  b->failed = 0;
}

void byte_buffer_free(ByteBuffer* b) {
  free(b->data);
  *b = ByteBuffer{};
}

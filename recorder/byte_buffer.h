// A growable run of bytes on the heap: where an encoder puts a frame's chunk data, and where a
// unit of the recording's frames keeps its chunks until the writer puts them into the file.
// Grows by doubling; an allocation that fails leaves the bytes as they were and is remembered.
#pragma once

#include <cstdint>

struct ByteBuffer {
  uint8_t* data;
  uint32_t size;      // bytes used
  uint32_t capacity;  // bytes allocated
  int failed;         // 1 once an append or a reserve could not allocate
};

// Room for at least `bytes` in all: 1, or 0 (and `failed`) when memory ran out.
int byte_buffer_reserve(ByteBuffer* b, uint32_t bytes);
// Appends count bytes: 1, or 0 (and `failed`, the bytes left as they were) when memory ran out.
int byte_buffer_append(ByteBuffer* b, const void* data, uint32_t count);
// Empties it, keeping its memory, and forgets a failure.
void byte_buffer_clear(ByteBuffer* b);
// Releases its memory; harmless on an empty buffer.
void byte_buffer_free(ByteBuffer* b);

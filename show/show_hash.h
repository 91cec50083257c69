// Hashes of what one pass of the show produced, the same on every build: the native and the
// WebAssembly pass runners and the web page print them so that a test can compare the builds
// pass by pass. 64 bits each: FNV-1a's step over little-endian 64-bit words, then a final mix.
#pragma once

#include <cstddef>
#include <cstdint>

#include "show/show.h"

struct ShowPassHashes {
  uint64_t frame;    // the 64000 bytes
  uint64_t palette;  // the 768 bytes
  uint64_t sound;    // the SHOW_PASS_SAMPLES samples as little-endian bytes; 0 without sound
};

uint64_t show_hash_block(const void* data, size_t bytes);
ShowPassHashes show_pass_hashes(const ShowPass& pass);

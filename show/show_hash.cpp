// Hashes of a pass (see show_hash.h). Every step is a bijection of the state, so two blocks
// that differ in one word always hash differently.
#include "show/show_hash.h"

uint64_t show_hash_block(const void* data, size_t bytes) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint64_t h = 0xCBF29CE484222325ull ^ uint64_t(bytes);
  size_t i = 0;
  for (; i + 8 <= bytes; i += 8) {
    uint64_t w = 0;
    for (int k = 7; k >= 0; k--) w = (w << 8) | p[i + k];
    h = (h ^ w) * 0x100000001B3ull;
  }
  for (; i < bytes; i++) h = (h ^ p[i]) * 0x100000001B3ull;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return h;
}

ShowPassHashes show_pass_hashes(const ShowPass& pass) {
  ShowPassHashes h{show_hash_block(pass.frame, SCREEN_BYTES), show_hash_block(pass.palette, PALETTE_BYTES),
                   0};
  if (pass.audio) {
    // The sound as little-endian bytes whatever the host's order.
    uint8_t bytes[SHOW_PASS_SAMPLES * 2];
    for (uint32_t i = 0; i < SHOW_PASS_SAMPLES; i++) {
      bytes[2 * i] = uint8_t(uint16_t(pass.audio[i]));
      bytes[2 * i + 1] = uint8_t(uint16_t(pass.audio[i]) >> 8);
    }
    h.sound = show_hash_block(bytes, sizeof bytes);
  }
  return h;
}

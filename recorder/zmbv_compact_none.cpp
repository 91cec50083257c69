// The compact encoder of a build without zlib (WebAssembly, see zmbv_compact.h): there is none,
// so an encoder never starts and a compact recording cannot open.
#include "recorder/zmbv_compact.h"

#include <cstdlib>

int zmbv_compact_init(ZmbvCompactEncoder* e) {
  *e = ZmbvCompactEncoder{};
  return 0;
}
void zmbv_compact_free(ZmbvCompactEncoder* e) { *e = ZmbvCompactEncoder{}; }
uint32_t zmbv_compact_payload(ZmbvCompactEncoder*, const ZmbvPicture&, const ZmbvPicture*, uint8_t*,
                              uint8_t* flags) {
  *flags = 0;
  return 0;
}
uint32_t zmbv_compact_compress(ZmbvCompactEncoder*, const uint8_t*, uint32_t, uint8_t, const uint8_t*,
                               uint32_t) {
  return 0;
}
void zmbv_compact_window_add(uint8_t*, uint32_t* window_size, const uint8_t*, uint32_t) { *window_size = 0; }
uint32_t zmbv_compact_encode_frame(ZmbvCompactEncoder*, const uint8_t*, const uint8_t*, uint32_t, int) {
  return 0;
}
int zmbv_compact_encode_interval(ZmbvCompactEncoder*, const ZmbvCompactFrame*, uint32_t,
                                 ZmbvCompactChunks* out) {
  out->size = out->count = 0;
  return 0;
}
void zmbv_compact_chunks_free(ZmbvCompactChunks* chunks) {
  free(chunks->data);
  free(chunks->ends);
  *chunks = ZmbvCompactChunks{};
}

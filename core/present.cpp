// The back buffer and the one operation that shows it: wait for the tick (the start of the
// retrace when locked), copy the 64000 bytes to video memory, then the post-present hook.
#include "core/present.h"

#include "core/clock.h"
#include "platform/pc.h"

#include <cstdlib>
#include <cstring>

uint8_t* back_buffer;

namespace {

PresentHook pre_present_hook;
PresentHook post_present_hook;

}  // namespace

int alloc_back_buffer() {
  if (!back_buffer) back_buffer = static_cast<uint8_t*>(std::calloc(SCREEN_BYTES, 1));
  return back_buffer != nullptr;
}

void free_back_buffer() {
  std::free(back_buffer);
  back_buffer = nullptr;
}

void set_pre_present_hook(PresentHook hook) { pre_present_hook = hook; }

void set_post_present_hook(PresentHook hook) { post_present_hook = hook; }

void present_frame() {
  if (clock_is_retrace_locked()) {
    if (pre_present_hook) pre_present_hook();
    wait_next_tick(tick_count);
  }
  // 32-bit moves, so the screen never holds half a word of a pixel pair.
  uint32_t* screen = reinterpret_cast<uint32_t*>(phys_mem(PHYS_VGA_MEMORY));
  const uint32_t* source = reinterpret_cast<const uint32_t*>(back_buffer);
  for (int i = 0; i < SCREEN_BYTES / 4; i++) screen[i] = source[i];
  if (post_present_hook) post_present_hook();
}

void set_video_mode(int mode) { bios_set_video_mode(uint8_t(mode)); }

void wait_vertical_retrace() {
  if (clock_is_retrace_locked()) {
    wait_next_tick(tick_count);
    return;
  }
  // A display that showed no retrace when the clock started would keep us here for ever.
  if (clock_retrace_absent()) return;
  while (inportb(0x3DA) & 0x08) {}
  while (!(inportb(0x3DA) & 0x08)) {}
}

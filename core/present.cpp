// The back buffer, the present hook that hands a finished frame to the show's driver, the copy
// to video memory, and the video mode.
#include "core/present.h"

#include "core/clock.h"
#include "platform/pc.h"

#include <cstdlib>
#include <cstring>

uint8_t* back_buffer;

namespace {

PresentHook present_hook;

}  // namespace

int alloc_back_buffer() {
  if (!back_buffer) back_buffer = static_cast<uint8_t*>(std::calloc(SCREEN_BYTES, 1));
  return back_buffer != nullptr;
}

void free_back_buffer() {
  std::free(back_buffer);
  back_buffer = nullptr;
}

void set_present_hook(PresentHook hook) { present_hook = hook; }

void present_frame() {
  if (present_hook) present_hook();
}

void present_to_screen(const uint8_t* frame) {
  uint32_t* screen = reinterpret_cast<uint32_t*>(phys_mem(PHYS_VGA_MEMORY));
  uint32_t word;
  for (int i = 0; i < SCREEN_BYTES / 4; i++) {
    std::memcpy(&word, frame + 4 * i, 4);
    screen[i] = word;
  }
}

void present_on_tick(const uint8_t* frame) {
  if (clock_is_retrace_locked()) wait_next_tick(tick_count);
  present_to_screen(frame);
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

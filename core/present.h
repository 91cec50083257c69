// The back buffer, presenting it on the VGA screen with its two hooks, and the video mode.
// Main line only.
#pragma once

#include <cstdint>

constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 200;
constexpr int SCREEN_BYTES = SCREEN_WIDTH * SCREEN_HEIGHT;

typedef void (*PresentHook)();

extern uint8_t* back_buffer;  // 64000 palette indices, row-major, stride 320; null until allocated

int alloc_back_buffer();  // 1 on success (cleared to colour 0), 0 when out of memory
void free_back_buffer();
void set_pre_present_hook(PresentHook hook);
void set_post_present_hook(PresentHook hook);
void present_frame();
void set_video_mode(int mode);
void wait_vertical_retrace();

// The back buffer, the scene's "this frame is done" (present_frame), the copy of a frame to
// the VGA screen, and the video mode. Main line only.
//
// A scene draws into back_buffer and calls present_frame, which hands the frame to whoever
// drives the show (the present hook: the show's pass grabs the frame and its palette there).
// Presenting never waits and never touches the screen: the driver decides when the frame
// reaches video memory (live: at the next tick; a recording: as soon as it is encoded).
#pragma once

#include <cstdint>

constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 200;
constexpr int SCREEN_BYTES = SCREEN_WIDTH * SCREEN_HEIGHT;

typedef void (*PresentHook)();

extern uint8_t* back_buffer;  // 64000 palette indices, row-major, stride 320; null until allocated

int alloc_back_buffer();  // 1 on success (cleared to colour 0), 0 when out of memory
void free_back_buffer();
void set_present_hook(PresentHook hook);  // none removes it
void present_frame();
// Copies a 64000-byte frame to the screen at 0xA0000 with 32-bit moves, so that the screen
// never holds half a word of a pixel pair.
void present_to_screen(const uint8_t* frame);
// Shows a frame as the live show does: when the clock is locked to the retrace, at the next
// tick (the start of the retrace, once the tick hook has sent the palette), otherwise at once.
void present_on_tick(const uint8_t* frame);
void set_video_mode(int mode);
void wait_vertical_retrace();

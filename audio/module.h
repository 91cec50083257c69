// Scream Tracker 3 module player (S3M): the first layer of the software mix. The mixer owns the
// hooks (init, load callback, render, unload); scenes and tools use the public calls, which do
// nothing (or answer 0 / 1) while sound is off. Up to 16 channels, mono, at the mix rate.
#pragma once

#include <cstdint>

typedef void (*ModuleLoadCallback)();

// ---- Hooks used by the mixer ----
void module_init(int32_t rate);                        // frames per second (11025 when 0)
void module_set_load_callback(ModuleLoadCallback fn);  // called after every block read; null for none
// Writes (does not add) n frames: the module clipped to 16 bits while it is loaded, playing and
// not paused, zeros otherwise.
void module_render(int16_t* buffer, uint32_t n);
void module_unload();  // stops and frees everything; harmless when empty

// ---- Public calls ----
// Result codes of module_load / module_start (the sample interface's codes).
constexpr int MODULE_OK = 0;
constexpr int MODULE_UNAVAILABLE = 1;  // sound is off
constexpr int MODULE_NO_MEMORY = 2;
constexpr int MODULE_CANNOT_OPEN = 3;
constexpr int MODULE_BAD_FORMAT = 4;

int module_load(const char* name);   // loads the module paused
int module_start(const char* name);  // module_load, then module_play when that succeeded
void module_play();
void module_resume();
void module_pause();
void module_free();
int module_is_playing();            // 1 when loaded, playing and not paused
int module_take_end_flag();         // 1 once per wrap of the song (then cleared)
void module_fade_in(uint32_t ms);   // to 100 % over ms
void module_fade_out(uint32_t ms);  // to 0 % over ms

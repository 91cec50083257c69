// The audio subsystem's start, pacing and shutdown: sound_init brings up the card and keeps
// about 50 ms of mixed sound queued ahead of it through sound_pump; under recording the
// recorder pulls frames with sound_render instead. Main line only.
#pragma once

#include <cstdint>

constexpr int32_t MIX_RATE = 22050;
constexpr uint32_t PUMP_AHEAD_FRAMES = 1102;  // about 50 ms queued ahead of the card
constexpr uint32_t PUMP_MIN_FRAMES = 64;      // below this many missing frames the pump waits

int sound_init();                // 0 on; 1 no settings or no DSP; 5 DSP older than 4; 2 no memory
int sound_init_for_recording();  // sound_init's result; the mixer runs in every case
void sound_shutdown();
void sound_pump();
int sound_output_bits();  // 0 off, 16 mixer only, else the card's 8 or 16

void sound_render(int16_t* buffer, uint32_t n);
// The end of the card's sound without a click, before sound_shutdown: what is queued fades out
// over the voices' release time (a few ms past what the card may have fetched already), then
// only silence; nothing more is mixed. True when a card plays (live, or echoing a recording);
// the caller then lets it play until sound_fade_played.
bool sound_fade_out();
// True once the card has played past the fade (or when no fade was written).
bool sound_fade_played();
uint32_t sound_queued_frames();
bool sound_live_card_recording();
uint32_t sound_underruns();
bool sound_enabled();

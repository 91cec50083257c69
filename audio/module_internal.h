// Internal records of the module player, shared by its pieces: the loader (module_loader.cpp),
// the song sequencer (module_song.cpp), the channel effects (module_channel.cpp), the pitch
// arithmetic and tables (module_tables.cpp) and the channel renderer (module_render.cpp).
// Tests include this header to look at the song and channel state.
#pragma once

#include <cstdint>

#include "audio/module.h"

constexpr int MODULE_MAX_ORDERS = 256;
constexpr int MODULE_MAX_INSTRUMENTS = 100;
constexpr int MODULE_MAX_PATTERNS = 100;
constexpr int MODULE_PATTERN_CHANNELS = 32;
constexpr int MODULE_CHANNELS = 16;  // used (played) channels
constexpr int MODULE_ROWS = 64;
constexpr int MODULE_BLOCK = 512;  // frames accumulated in 32 bits before clipping
constexpr int MODULE_DECLICK_FRAMES = 32;
constexpr uint8_t MODULE_UNUSED_CHANNEL = 255;
constexpr uint8_t MODULE_NOTE_NONE = 255;
constexpr uint8_t MODULE_NOTE_CUT = 254;
constexpr uint8_t MODULE_ORDER_SKIP = 254;
constexpr uint8_t MODULE_ORDER_END = 255;

// Commands are numbered 1 = A .. 26 = Z.
constexpr uint8_t CMD(char letter) { return (uint8_t)(letter - 'A' + 1); }

// Reader result codes of module_read.
constexpr int MODULE_READ_OK = 0;
constexpr int MODULE_READ_CANNOT_OPEN = 1;
constexpr int MODULE_READ_FAILED = 2;
constexpr int MODULE_READ_NOT_S3M = 3;
constexpr int MODULE_READ_NO_MEMORY = 4;

struct ModuleInstrument {
  uint8_t* data;        // heap, 8-bit unsigned (128 = silence), one byte per sample; null = empty
  uint32_t length;      // samples
  uint32_t loop_begin;  // sample index
  uint32_t loop_end;    // sample index (exclusive)
  int loop;             // loop flag as stored
  int volume;           // default volume 0..64
  uint32_t rate;        // middle-C rate (C2SPD)
};

struct ModulePattern {
  uint8_t* packed;                  // heap: length bytes plus 8 zero bytes; null = empty
  uint32_t length;                  // packed byte count
  uint32_t row_start[MODULE_ROWS];  // offsets into packed
};

// Song-level memory of one pattern channel (used or not).
struct ChannelMemory {
  uint8_t s_memory;  // extended mode
  uint8_t t_memory;  // extended mode
  uint8_t w_memory;  // extended mode
  int tempo_slide;   // per later tick, cleared every row
  int global_slide;  // per later tick, cleared every row
  int loop_row;      // extended mode pattern loop
  int loop_count;
};

// One pattern entry as handed to a channel (after the memory step).
struct ModuleEntry {
  uint8_t note;        // 255 none, 254 cut, else octave << 4 | semitone
  uint8_t instrument;  // 0 none
  uint8_t volume;
  uint8_t command;  // 0 none, 1 = A ..
  uint8_t info;
  bool has_volume;
};

struct ModuleChannel {
  // sample
  int instrument_index;                // -1 none
  const ModuleInstrument* instrument;  // the playing instrument, null none
  uint32_t pos;                        // sample index
  uint32_t frac;                       // 16 bits
  uint32_t step;                       // 16.16 samples per output frame
  int playing;
  int reverse;
  // pitch
  int note;  // 0..11
  int octave;
  uint32_t period;  // classic units, or << 8 in extended mode
  uint32_t rate;    // middle-C rate
  uint32_t porta_target;
  uint32_t porta_speed;
  int porta_memory;  // classic G memory
  int glissando;
  // volume
  int volume;          // 0..64
  int channel_volume;  // 0..64
  int final_volume;    // 0..64 (g)
  int previous_final;
  // effects of the row
  int slide_mode, slide_amount;
  int porta_mode, porta_amount;  // per-tick portamento: 'E' down, 'F' up, 0 none
  int fine_mode, fine_amount;    // first-tick portamento
  int tone_porta;
  int vib_speed, vib_depth, vib_scaled, vib_pos, vib_wave, vib_no_retrigger, vib_active, vib_fine;
  int trem_speed, trem_depth, trem_pos, trem_wave, trem_no_retrigger, trem_value, trem_active;
  int arp_x, arp_y, arp_active;
  int tremor_on, tremor_off, tremor_on_count, tremor_off_count, tremor_muted, tremor_active;
  int retrig_code, retrig_interval, retrig_counter, retrig_countdown, retrig_active;
  int cut_tick;  // -1 none
  int delay_tick, delay_pending;
  ModuleEntry delayed;  // the delayed note, instrument and volume
  int channel_slide;
  uint32_t offset_memory;
  // parameter memories
  uint8_t memory;                                        // classic: shared by D E F I J K L Q R S
  uint8_t mem_dkl, mem_efg, mem_i, mem_j, mem_n, mem_q;  // extended
  // resonant filter
  int cutoff;     // 0..127
  int resonance;  // 0..120, steps of 8
  int macro;
  int filter_on;
  int32_t fa, fb, fc;  // coefficients, 4096 = 1.0
  int32_t y1, y2;      // history
  // de-click
  int declick_trigger;
  int32_t declick_start;
  int declick_left;     // 0..32
  int32_t tick_output;  // output noted at the start of the tick
  // row
  int note_present;
  int32_t table[256];  // unsigned sample byte -> scaled contribution
};

struct ModuleSong {
  int32_t rate;  // mix rate
  ModuleLoadCallback load_callback;
  // the module as loaded
  uint8_t orders[MODULE_MAX_ORDERS];
  int order_count;
  ModuleInstrument instruments[MODULE_MAX_INSTRUMENTS];
  int instrument_count;
  ModulePattern patterns[MODULE_MAX_PATTERNS];
  int pattern_count;
  uint8_t channel_settings[MODULE_PATTERN_CHANNELS];
  uint8_t channel_map[MODULE_PATTERN_CHANNELS];  // pattern channel -> used channel or 255
  int used_channels;
  // song state
  int extended;  // 0 classic, 1 extended
  int first_tick_slides;
  int signed_samples;
  int speed;
  int tempo;          // 32..255
  int global_volume;  // 0..128
  int master_volume;  // 0..127
  int fade_level;     // 0..127
  int fade_start, fade_target;
  uint32_t fade_elapsed, fade_length;  // frames
  int position;                        // order position
  int row;
  int pattern;
  int tick;
  int ticks_left;
  uint32_t frames_per_tick;
  uint32_t frames_left;
  int loop_row, loop_count;  // classic pattern loop (song-wide)
  int loop_pending, loop_target;
  int pattern_delay;
  int fine_delay;
  int break_row, break_pending;
  int jump_order, jump_pending;
  int loaded, playing, paused;
  int wrapped;
  uint32_t random;
  ChannelMemory memory[MODULE_PATTERN_CHANNELS];
  ModuleChannel channels[MODULE_CHANNELS];
};

extern ModuleSong module_song;

// ---- Tables (module_tables.cpp), built by their rules on first use ----
struct ModuleTables {
  uint32_t fine[12];          // 1712 * 65536 * 2^(-k/12)
  int32_t cutoff[128];        // 16 x the cutoff in Hz
  int32_t damping[128];       // 65536 = 1.0
  int32_t sine_classic[64];   // 127 sin
  int32_t sine_extended[64];  // 64 sin
};
extern const uint16_t MODULE_CLASSIC_PERIODS[12];
extern const uint16_t MODULE_FINETUNE[16];
extern const int8_t MODULE_RETRIG_ADD[16];
extern const uint8_t MODULE_RETRIG_MULTIPLY[16];
const ModuleTables& module_tables();

// ---- Pitch arithmetic (module_tables.cpp); mode from module_song ----
uint32_t note_period(int note, int octave, uint32_t rate);
uint32_t quantize_period(uint32_t period);
uint32_t period_to_step(uint32_t period);
uint32_t glissando_period(uint32_t period, uint32_t rate);
void module_filter_coefficients(ModuleChannel* ch);
int module_wave(int waveform, int position);  // current mode's waveform value

// ---- Loader (module_loader.cpp) ----
int module_read(const char* name);

// ---- Song (module_song.cpp) ----
void module_tick();
void module_fade_to(int percent, uint32_t ms);

// ---- Channel engine (module_channel.cpp, module_render.cpp) ----
void module_channel_reset(ModuleChannel* ch);
int32_t module_channel_output(const ModuleChannel* ch);
void module_channel_row_reset(ModuleChannel* ch);
void module_channel_row(ModuleChannel* ch, const ModuleEntry& entry);
void module_trigger_note(ModuleChannel* ch, const ModuleEntry& entry, uint8_t command, uint8_t info);
void module_channel_first_tick(ModuleChannel* ch);
void module_channel_later_tick(ModuleChannel* ch);
void module_update_pitch(ModuleChannel* ch);
void module_update_volume(ModuleChannel* ch);
void module_channel_render(ModuleChannel* ch, int32_t* accumulator, uint32_t k);
// N and W slide decode: applies fine steps to *value at once, returns the per-tick slide.
int module_decode_nw(int info, int* value, int limit, int is_w);

// The palette: the program's copy of the VGA DAC's 256 colours, uploads of only the entries
// that changed (deferred to the timer interrupt while the clock is retrace-locked), palette
// files, ramps and blends, and set_scene_palette, through which scenes set their colours each
// frame. A Palette is 256 entries of (R, G, B), 6-bit DAC values 0..63; entry i is bytes
// 3i, 3i+1, 3i+2. Functions take palettes as plain byte pointers of PALETTE_BYTES bytes.
#pragma once

#include <cstdint>

constexpr int PALETTE_ENTRIES = 256;
constexpr int PALETTE_BYTES = 768;
constexpr int PALETTE_SCENE_ENTRIES = 240;  // 0..239 belong to the scenes
constexpr int PALETTE_UI_FIRST = 240;       // 240..255: the interface colours
constexpr int PALETTE_UI_COUNT = 16;

// Interface colours (entries of set_scene_palette's fixed table).
constexpr uint8_t PALETTE_UI_CAPTION_TEXT = 240;     // warm white, scaled by caption_level
constexpr uint8_t PALETTE_UI_CAPTION_OUTLINE = 241;  // black
constexpr uint8_t PALETTE_UI_TERMINAL_TYPING = 242;  // bright green: line being typed, titles
constexpr uint8_t PALETTE_UI_TERMINAL_DONE = 243;    // dark green: finished lines, label text
constexpr uint8_t PALETTE_UI_CURSOR = 244;           // pale green: typing cursor
constexpr uint8_t PALETTE_UI_LABEL_FILL = 245;       // near-black green: label box fill
constexpr uint8_t PALETTE_UI_LABEL_FRAME = 246;      // dim green: label box frame and rule
constexpr uint8_t PALETTE_UI_WHITE = 247;
constexpr uint8_t PALETTE_UI_BLUE_GREY = 248;

typedef uint8_t Palette[PALETTE_BYTES];

// What the DAC shows or is about to show. Only the main line touches it; change it only
// through set_palette and its callers, or the next upload will miss the change.
extern Palette current_palette;
// Extra brightness 0..256 of interface colour 240, set by the captions; read by
// set_scene_palette.
extern int caption_level;

// The fixed interface colours 240..255 (16 entries of R, G, B).
extern const uint8_t palette_interface_colours[PALETTE_UI_COUNT * 3];

// ---- The DAC (palette.cpp) ----
// Makes the DAC show source: uploads only the changed entries, at the next tick while
// retrace-locked with palette_vblank_upload as the tick hook, otherwise after the retrace.
void set_palette(const uint8_t* source);
void apply_palette(const uint8_t* palette);
// Tick hook: sends the pending range to the DAC. Runs inside the timer interrupt.
void palette_vblank_upload();
// Reads all 256 DAC entries into destination (may be null) and into current_palette.
void read_dac_palette(uint8_t* destination);
const uint8_t* palette_current();
// Stores one entry in current_palette and writes it to the DAC at once.
void set_palette_entry(int index, uint8_t r, uint8_t g, uint8_t b);
// Entries 0..239 of scene scaled by (level * fade) >> 16, entries 240..255 the interface table
// scaled by fade (240 also by caption_level); level and fade 0..256. Applies the result.
void set_scene_palette(const uint8_t* scene, int level, int fade);

// ---- Palette files (palette_file.cpp): 768 bytes, no header ----
// Reads and applies a palette file: 0 ok, 1 can't open, 2 short read (nothing changed).
int apply_palette_file(const char* path);
// apply_palette_file, then copies its entries first..last into destination: 0, 1 or 2.
int load_palette_file(const char* path, uint8_t* destination, int first, int last);
// Writes the palette to a new file: 1 ok, 0 if it can't be created or a write falls short.
int save_palette_file(const uint8_t* palette, const char* path);

// ---- Memory-only builders and transforms (palette_ramps.cpp); apply_palette shows them ----
void copy_palette(uint8_t* destination, const uint8_t* source);
// Each byte = trunc(t * (to - from) + from).
void blend_palettes(uint8_t* destination, const uint8_t* from, const uint8_t* to, float t);
// set_palette of a copy with each byte = trunc(f * byte); the source is unchanged.
void scale_palette(const uint8_t* palette, float f);
// Entry i takes entry i + 1 for i = first..last-1, entry last the old first; then applies.
void rotate_palette_up(uint8_t* palette, int first, int last);
// The same turn in memory only, for a working palette that is not the one to show: applying it
// would put it on the screen until the frame's own palette follows, a visible flash whenever a
// retrace falls between the two.
void palette_turn_up(uint8_t* palette, int first, int last);
// Entry i takes entry i - 1 for i = last..first+1, entry first the old last; then applies.
void rotate_palette_down(uint8_t* palette, int first, int last);
void make_grey_ramp(uint8_t* destination);
void make_red_white_ramp(uint8_t* destination);
void make_blue_white_ramp(uint8_t* destination);
void make_green_white_ramp(uint8_t* destination);
void make_hue_ramp(uint8_t* destination);
// Entry index = (r, g, b).
void palette_colour(uint8_t* destination, int index, int r, int g, int b);
// Linear ramp over count entries from first, (r0, g0, b0) to (r1, g1, b1).
void palette_gradient(uint8_t* destination, int first, int count, int r0, int g0, int b0, int r1, int g1,
                      int b1);
// Entry first + i = table entry min(start + stride * i, 255).
void palette_from_table(uint8_t* destination, int first, int count, const uint8_t* table, int start,
                        int stride);

// Scene 13, the credits: three timed pages on black (the artist's name in rainbow letters,
// the text's author, the build date), each fading in and out, and one breath.
#pragma once

#include <cstdint>

#include "audio/samples.h"
#include "gfx/font.h"

struct CreditsState {
  uint8_t palette[768];  // rainbow in 64..223, white in 224
  Font font;             // the title set, 16x16
  int font_ready;        // the glyph store was allocated
  TextStyle style;       // draws with font, advance 16
  char build_date[19];   // DD/MM/YYYY - HH:MM
  SampleId breath;
  int breath_started;
};

extern CreditsState credits;
extern const char CREDITS_ARTIST[];  // in the title set's Latin-1 code
extern const char CREDITS_AUTHOR[];
// The build's date and time as the compiler writes them ("Mmm dd yyyy", "hh:mm:ss"), in a
// source of their own that the build writes, the same for every program of one build, native
// or WebAssembly, whose frames must agree.
extern const char CREDITS_BUILD_DATE[];
extern const char CREDITS_BUILD_TIME[];

void scene13_begin();
void scene13_frame(uint32_t elapsed, uint32_t phase, uint32_t permille);
void scene13_end();

// The credits' date text from the date and time they show: the build's, unless a driver gave
// others.
void build_date_text();
// The date and time the credits show from their next begin step on, in the build tools' two
// forms ("Mmm dd yyyy", "hh:mm:ss"; kept, not copied); null for the build's own. For a record
// of the show that must hold whatever day it was built (the golden trace).
void credits_set_date(const char* date, const char* time);
// The same from the build tools' two texts, "Mmm dd yyyy" and "hh:mm:ss", into out[19].
void format_build_date(const char* date, const char* time, char out[19]);
void credits_build_palette(uint8_t palette[768]);
// The page (0..2) and its brightness (0..256) at t milliseconds into the scene.
void credits_page(uint32_t t, int* page, int* brightness);
// The palette entry of letter i of an L-letter name at t milliseconds.
int credits_letter_colour(uint32_t t, int i, int length);

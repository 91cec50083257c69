// Program-wide state set from the command line, and the words that set it.
#pragma once

#include <cstdint>

struct ProgramOptions {
  int recording;            // /REC
  const char* output_path;  // recording file; "DEMO.AVI" unless /REC names one
  int recorder_flags;       // bit 0: /FAST, bit 2: /COMPACT
  unsigned time_limit;      // /TIME, seconds; 0 = none
  unsigned fade_length;     // /FADE, seconds; default 3
  int idle;                 // 0 after /NOIDLE
  int first_scene;          // /SCENE n: the scene index (0..12) the show starts at; 0 by default
  int help;                 // --help, -h or /?: print the usage and do nothing else
};

constexpr int OPTION_SCENES = 13;  // /SCENE takes 1..13

extern ProgramOptions program_options;

unsigned parse_time_arg(const char* text);
// The scene number 1..13 of /SCENE's word ("7", "07"), or 0 when it is none.
int parse_scene_arg(const char* text);
// Ticks in a time of `seconds`, at 70 per second; a time beyond 2^32 ticks (about 1.9 years)
// is held at the largest count, so a huge limit stays a long one.
uint32_t seconds_to_ticks(unsigned seconds);
// The count of a setting such as DEMO_JOBS: a whole number from 1 to most in decimal digits
// alone, or 0 when the text is anything else.
unsigned parse_count_setting(const char* text, unsigned most);
// One of the option words (/REC /FAST /TIME /FADE /NOIDLE /SCENE /COMPACT), in any letter case.
bool is_option_word(const char* word);
// Fills options from the words after the program name; unknown words are skipped.
void parse_options(int argc, char** argv, ProgramOptions* options);

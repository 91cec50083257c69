// The command line: option words compared without regard to ASCII case, and the m:ss times.
#include "core/options.h"

#include <cctype>
#include <cstddef>

ProgramOptions program_options = {0, "DEMO.AVI", 0, 0, 3, 1};
int recording;
int time_limit_set;
volatile int quit_requested;

namespace {

bool word_is(const char* word, const char* option) {
  for (; *word && *option; word++, option++) {
    char c = *word;
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    char o = *option;
    if (o >= 'A' && o <= 'Z') o = char(o - 'A' + 'a');
    if (c != o) return false;
  }
  return *word == 0 && *option == 0;
}

unsigned read_digits(const char** text) {
  unsigned value = 0;
  while (**text >= '0' && **text <= '9') {
    value = value * 10 + unsigned(**text - '0');
    (*text)++;
  }
  return value;
}

}  // namespace

unsigned parse_time_arg(const char* text) {
  unsigned value = read_digits(&text);
  if (*text == ':') {
    text++;
    value = value * 60 + read_digits(&text);
  }
  return *text ? 0 : value;
}

void parse_options(int argc, char** argv, ProgramOptions* options) {
  for (int i = 1; i < argc; i++) {
    const char* word = argv[i];
    bool has_next = i + 1 < argc;
    if (word_is(word, "/REC")) {
      options->recording = 1;
      if (has_next && argv[i + 1][0] != '/') options->output_path = argv[++i];
    } else if (word_is(word, "/FAST")) {
      options->recorder_flags |= RECORDER_FLAG_FAST;
    } else if (word_is(word, "/TIME")) {
      if (has_next) options->time_limit = parse_time_arg(argv[++i]);
    } else if (word_is(word, "/FADE")) {
      if (has_next) options->fade_length = parse_time_arg(argv[++i]);
    } else if (word_is(word, "/NOIDLE")) {
      options->idle = 0;
    }
  }
}

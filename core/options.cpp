// The command line: option words compared without regard to ASCII case, and the m:ss times.
#include "core/options.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

ProgramOptions program_options = {0, "DEMO.AVI", 0, 0, 3, 1, 0, 0};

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

int parse_scene_arg(const char* text) {
  unsigned value = 0;
  const char* digits = text;
  // At most three digits ("007"): a longer run is no scene number, however it would wrap.
  while (*text >= '0' && *text <= '9' && text - digits < 3) value = value * 10 + unsigned(*text++ - '0');
  if (text == digits || *text || value < 1 || value > unsigned(OPTION_SCENES)) return 0;
  return int(value);
}

uint32_t seconds_to_ticks(unsigned seconds) {
  uint64_t ticks = uint64_t(seconds) * 70;
  return ticks > UINT32_MAX ? UINT32_MAX : uint32_t(ticks);
}

unsigned parse_count_setting(const char* text, unsigned most) {
  if (text == nullptr || *text < '0' || *text > '9') return 0;
  uint64_t value = 0;
  for (; *text >= '0' && *text <= '9'; text++) {
    value = value * 10 + uint64_t(*text - '0');
    if (value > most) return 0;
  }
  return *text == 0 ? unsigned(value) : 0;
}

bool is_option_word(const char* word) {
  for (const char* option : {"/REC", "/FAST", "/TIME", "/FADE", "/NOIDLE", "/SCENE", "/COMPACT"})
    if (word_is(word, option)) return true;
  return false;
}

void parse_options(int argc, char** argv, ProgramOptions* options) {
  for (int i = 1; i < argc; i++) {
    const char* word = argv[i];
    bool has_next = i + 1 < argc;
    if (word_is(word, "/REC")) {
      options->recording = 1;
      // On DOS a following word that starts with '/' is an option; on Linux it is just as
      // likely an absolute path, so only the option words themselves stay options.
      if (has_next && !is_option_word(argv[i + 1])) options->output_path = argv[++i];
    } else if (word_is(word, "/FAST")) {
      options->recorder_flags |= 1;  // bit 0, as the recorder reads it (RECORDER_FLAG_FAST)
    } else if (word_is(word, "/COMPACT")) {
      options->recorder_flags |= 4;  // bit 2, as the recorder reads it (RECORDER_FLAG_COMPACT)
    } else if (word_is(word, "/TIME")) {
      if (has_next) options->time_limit = parse_time_arg(argv[++i]);
    } else if (word_is(word, "/FADE")) {
      if (has_next) options->fade_length = parse_time_arg(argv[++i]);
    } else if (word_is(word, "/NOIDLE")) {
      options->idle = 0;
    } else if (word_is(word, "/SCENE")) {
      // A number outside 1..13 (or no number) leaves the start where it was, as /TIME's own
      // words are read: the show never refuses to start over an option.
      if (has_next) {
        if (int n = parse_scene_arg(argv[++i])) options->first_scene = n - 1;
      }
    } else if (word_is(word, "--help") || word_is(word, "-h") || word_is(word, "/?")) {
      options->help = 1;
    }
  }
}

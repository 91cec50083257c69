// The command line, any words (the input split at NUL bytes): the output path is the default
// or one of the words, never an option word; times convert without wrapping.
#include "core/options.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words;
  std::string all(reinterpret_cast<const char*>(data), size);
  for (size_t at = 0; at <= all.size() && words.size() < 64;) {
    size_t end = all.find('\0', at);
    if (end == std::string::npos) end = all.size();
    words.push_back(all.substr(at, end - at));
    at = end + 1;
  }
  std::vector<char*> argv = {const_cast<char*>("demo")};
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  ProgramOptions options = {0, "DEMO.AVI", 0, 0, 3, 1, 0, 0};
  parse_options(int(argv.size() - 1), argv.data(), &options);

  bool path_is_word = false;
  for (const std::string& w : words) path_is_word |= options.output_path == w.data();
  FUZZ_CHECK(path_is_word || std::strcmp(options.output_path, "DEMO.AVI") == 0);
  if (path_is_word) FUZZ_CHECK(options.recording && !is_option_word(options.output_path));
  FUZZ_CHECK(options.recorder_flags == 0 || options.recorder_flags == 1);

  uint64_t want = uint64_t(options.time_limit) * 70;
  uint32_t ticks = seconds_to_ticks(options.time_limit);
  FUZZ_CHECK(want > 0xFFFFFFFFu ? ticks == 0xFFFFFFFFu : ticks == want);
  for (const std::string& w : words) parse_time_arg(w.c_str());
  return 0;
}

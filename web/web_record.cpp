// The page's recorder: the recording the program makes with `/REC file /FAST` and the same
// options, made by a second instance of the page's module in a worker (web/record_worker.js),
// on the simulated PC. The page hands over the option words; the program's own parser reads
// them and the program's own recording steps run, a batch of passes per call, so that the
// worker can tell its progress between batches. Where the file's bytes go is the worker's
// business: the file named after /REC is its sink.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/options.h"
#include "recorder/recorder.h"
#include "show/show_headless.h"
#include "show/show_main.h"

namespace {

char words[1024];  // the option words, one a line, written by the worker
std::vector<std::string> kept;
std::vector<char*> argv;
ProgramOptions options;
bool recording;  // between a successful web_record_open and web_record_close
char report[1200];

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* web_record_words() { return words; }
EMSCRIPTEN_KEEPALIVE int web_record_words_size() { return int(sizeof words); }

// Opens the recording the words ask for (they must ask for /REC and /FAST: a paced recording
// waits for a clock the page does not run): the show on the simulated PC and the recorder on
// the file named after /REC. 1 when the show runs (the recorder may still have failed to open:
// the first pass then ends it and the report says why), 0 otherwise.
EMSCRIPTEN_KEEPALIVE int web_record_open() {
  static const ProgramOptions defaults = program_options;
  if (recording) return 0;
  kept.clear();
  kept.emplace_back("demo");
  const char* at = words;
  const char* end = words + strnlen(words, sizeof words);
  while (at < end) {
    const char* line = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
    if (!line) line = end;
    if (line > at) kept.emplace_back(at, size_t(line - at));
    at = line + 1;
  }
  argv.clear();
  for (std::string& word : kept) argv.push_back(word.data());
  argv.push_back(nullptr);
  options = defaults;
  parse_options(int(kept.size()), argv.data(), &options);
  if (!options.recording || !(options.recorder_flags & RECORDER_FLAG_FAST)) return 0;
  if (!show_headless_boot("/")) return 0;
  if (!show_recording_open(options)) {
    show_headless_close();
    return 0;
  }
  recording = true;
  return 1;
}

// The frames the recording will hold when nothing stops it.
EMSCRIPTEN_KEEPALIVE uint32_t web_record_total() { return show_recording_frames(options); }

// Up to `passes` passes recorded; 1 while the recording goes on, 0 once it is over.
EMSCRIPTEN_KEEPALIVE int web_record_run(int passes) {
  if (!recording) return 0;
  for (int i = 0; i < passes; i++)
    if (!show_recording_pass()) return 0;
  return 1;
}

EMSCRIPTEN_KEEPALIVE uint32_t web_record_frames() { return recorder_frame_count(); }

// Closes the file and the show: the result code, and the report's two lines as the program
// prints them (web_record_report).
EMSCRIPTEN_KEEPALIVE int web_record_close() {
  if (!recording) return -1;
  recording = false;
  int32_t code = show_recording_close();
  show_headless_close();
  format_recording_report(options.output_path, code, recorder_frame_count(), report, sizeof report);
  return code;
}

EMSCRIPTEN_KEEPALIVE const char* web_record_report() { return report; }
}

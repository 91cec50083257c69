// The rescue behind an unanswered stop request (see stop_rescue.h). Leans on the recorder's
// own rescue (recorder/recorder.h), the options and the report's line
// (show/show_main.h).
#include "show/stop_rescue.h"

#include "core/options.h"
#include "recorder/recorder.h"
#include "show/show_main.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

constexpr uint32_t FRAME_WAIT_MS = 500;  // for a frame under way to end
constexpr int WRITE_WAIT_MS = 300;       // for the lines to be taken

void write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += size_t(n);
  }
}

}  // namespace

int show_stop_rescue(int seconds, bool show_finished, int show_exit_code) {
  if (show_finished) return show_exit_code;
  // The recorder knows under its own lock whether a session is open: the show's record is the
  // show thread's and may not be read from here.
  bool closed = recorder_rescue(FRAME_WAIT_MS);
  std::string out, err;
  if (closed) {
    char line[600];
    std::snprintf(line, sizeof line, "Enregistrement %s : %s\n", program_options.output_path,
                  recorder_result_text(recorder_status()));
    out = line;
    format_frame_report(recorder_frame_count(), line, sizeof line);
    out += line;
  }
  char told[200];
  std::snprintf(told, sizeof told, "demo: the show did not stop within %d s of the stop request: %s\n",
                seconds, closed ? "its recording was closed and the process ends" : "the process ends");
  err = told;
  // A terminal whose output was stopped takes nothing: the process ends all the same.
  auto taken = std::make_shared<std::atomic<int>>(0);
  for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    std::string text = fd == STDOUT_FILENO ? out : err;
    std::thread([fd, text, taken] {
      write_all(fd, text);
      taken->fetch_add(1);
    }).detach();
  }
  auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(WRITE_WAIT_MS);
  while (taken->load() < 2 && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return 1;
}

// The recording's progress line on a terminal (see progress.h).
#include "show/progress.h"

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

// Keeps one terminal line current from a single unlocked state: progress_begin resets it and
// starts the clock, progress_update redraws through progress_format when due, and progress_end
// wipes the line. Before begin and after end, on is false, so updates return at once.
struct Progress {
  bool on;         // standard error is a terminal and a recording runs
  bool drawn;      // a line is on the terminal
  uint32_t total;  // frames expected
  double start;    // seconds, monotonic
  double next;     // when the line is redrawn next
};

Progress progress;

double now_seconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

}  // namespace

void progress_format(uint32_t frames, uint32_t total, double seconds, char* out, unsigned size) {
  double rate = seconds > 0 ? frames / seconds : 0;
  // The product is taken in 64 bits because frames * 100 would overflow 32 bits above 42949672
  // frames; a zero total gives 0 %.
  unsigned percent = total ? unsigned(uint64_t(frames) * 100 / total) : 0;
  // Past this test the rate is positive and frames is below total, so the division and the
  // unsigned subtraction below hold.
  if (rate <= 0 || frames >= total) {
    std::snprintf(out, size, "Enregistrement : %u / %u images (%u %%)\033[K", frames, total, percent);
    return;
  }
  // Rounded to the nearest second: 250 of 1000 frames in 10 s is 25 images/s, so 750 / 25 = 30 and
  // the line shows 0:30.
  uint64_t left = uint64_t(double(total - frames) / rate + 0.5);
  std::snprintf(out, size, "Enregistrement : %u / %u images (%u %%), %.0f images/s, reste %llu:%02llu\033[K",
                frames, total, percent, rate, static_cast<unsigned long long>(left / 60),
                static_cast<unsigned long long>(left % 60));
}

void progress_begin(uint32_t total) {
  progress = Progress{};
  progress.on = isatty(STDERR_FILENO) == 1;
  progress.total = total;
  progress.start = now_seconds();
  progress.next = progress.start + 0.5;
}

void progress_update(uint32_t frames) {
  if (!progress.on) return;
  double now = now_seconds();
  if (now < progress.next) return;
  // Counted from now, so a late call is not followed by catch-up redraws.
  progress.next = now + 0.25;
  char line[160];
  progress_format(frames, progress.total, now - progress.start, line, sizeof line);
  std::fprintf(stderr, "\r%s", line);
  std::fflush(stderr);
  progress.drawn = true;
}

void progress_end() {
  if (progress.drawn) {
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
  }
  progress = Progress{};
}

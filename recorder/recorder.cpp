// The recording session (see recorder.h): open and close around the file writer and the
// pipeline, one frame handed over per pass of the show, the end-of-recording fade and the
// pacing against real time. Leans on the live tick count (core/clock.h), the stop request
// (core/keyboard.h) and the mixer's card queue (audio/mixer.h) for the pacing.
#include "recorder/recorder.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "audio/mixer.h"
#include "core/clock.h"
#include "core/keyboard.h"
#include "platform/pc.h"
#include "recorder/pipeline.h"

RecorderState recorder_state = {0, 0, 0, 0, 0, 0, 0, RECORDER_SIZE_LIMIT, 0};

// Held by the show's thread while it opens, hands a frame over or closes, so that a rescue from
// another thread (recorder_rescue) finishes the file only between frames. Never contended but
// by a rescue.
static std::mutex session_lock;

// The counts and the status that other threads read while the show's thread records.
static std::atomic<int> session_open{0};
static std::atomic<int32_t> closed_status{0};
static std::atomic<uint32_t> closed_frames{0};

static const char* const RESULT_TEXTS[5] = {
    "termine",
    "impossible de creer le fichier",
    "memoire insuffisante",
    "erreur d'ecriture (disque plein ?)",
    "limite de 2 Go atteinte, fichier ferme",
};

const char* recorder_result_text(int32_t code) {
  if (code < 0 || code > 4) code = RECORDER_ERROR_WRITE;
  return RESULT_TEXTS[code];
}

void recorder_set_size_limit(uint32_t bytes) {
  recorder_state.size_limit = bytes ? bytes : RECORDER_SIZE_LIMIT;
}

void recorder_set_time_limit(uint32_t limit_ticks, uint32_t fade_ticks) {
  recorder_state.time_limit = limit_ticks;
  recorder_state.fade_length = limit_ticks != 0 && fade_ticks > limit_ticks ? limit_ticks : fade_ticks;
}

int32_t recorder_status() { return session_open.load() ? pipeline_error() : closed_status.load(); }
uint32_t recorder_frame_count() {
  return session_open.load() ? pipeline_frames_written() : closed_frames.load();
}
int recorder_is_open() { return recorder_state.open; }

void recorder_set_workers(uint32_t workers) { recorder_state.workers = workers; }

uint32_t recorder_workers() {
  return recorder_state.open ? pipeline_workers() : pipeline_workers_for(recorder_state.workers);
}

// The report's code and count as they stand when nothing records.
static void settle(int32_t code, uint32_t frames) {
  closed_status.store(code);
  closed_frames.store(frames);
  session_open.store(0);
}

// Opens the session with the file's destination made by make_destination (0 or a code).
template <typename MakeDestination>
static int32_t open_session(int flags, MakeDestination make_destination) {
  std::lock_guard<std::mutex> hold(session_lock);
  RecorderState& r = recorder_state;
  if (r.open) return 0;
  r.flags = flags;
  r.frames_handed = 0;
  r.frames_recorded = 0;
  // The frame records and the encoders (code 2; also for a compact recording in a build
  // without its encoder), then the file (code 1).
  const int compact = (flags & RECORDER_FLAG_COMPACT) != 0;
  if (pipeline_alloc(r.workers, compact) != 0) {
    avi_writer.error = RECORDER_ERROR_MEMORY;
    settle(RECORDER_ERROR_MEMORY, 0);
    return RECORDER_ERROR_MEMORY;
  }
  int32_t code = make_destination();
  if (code == 0) {
    if (compact)
      avi_write_headers(8);
    else
      avi_write_headers();
    code = avi_writer.error;
    if (code != 0) {
      avi_discard();
      avi_writer.error = code;
    }
  }
  if (code != 0) {
    uint32_t none;
    pipeline_close(0, &none);
    settle(code, 0);
    return code;
  }
  pipeline_start(r.size_limit);
  r.start_tick = tick_count;
  r.open = 1;
  session_open.store(1);
  return 0;
}

int32_t recorder_open(const char* path, int flags) {
  return open_session(flags, [path] { return avi_open(path); });
}

int32_t recorder_open_sink(const AviSink& sink, int flags) {
  return open_session(flags, [&sink] { return avi_open_sink(sink); });
}

// Every frame handed over goes into the file (none after a failure), then the file is
// finished. After a failed write the report counts the frames the file holds.
static void close_session() {
  RecorderState& r = recorder_state;
  if (!r.open) return;
  r.open = 0;
  uint32_t frames = 0;
  pipeline_close(0, &frames);
  r.frames_recorded = avi_finish(frames, frames * AVI_AUDIO_SAMPLES_PER_FRAME);
  settle(avi_writer.error, r.frames_recorded);
}

void recorder_close() {
  std::lock_guard<std::mutex> hold(session_lock);
  close_session();
}

int recorder_rescue(uint32_t wait_ms) {
  auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  while (!session_lock.try_lock()) {
    if (std::chrono::steady_clock::now() >= give_up) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Kept locked: the show's thread, should it move again, waits at its next frame until the
  // process ends. Its hook and its clock are its own; only the file is finished here.
  RecorderState& r = recorder_state;
  if (!r.open) return 0;
  uint32_t frames = 0;
  // A writer that does not end in time (stuck in a write) leaves the file as it is.
  if (!pipeline_close(wait_ms, &frames)) return 0;
  r.open = 0;
  r.frames_recorded = avi_finish(frames, frames * AVI_AUDIO_SAMPLES_PER_FRAME);
  settle(avi_writer.error, r.frames_recorded);
  return 1;
}

uint32_t recorder_frame_level(uint32_t n) {
  uint32_t L = recorder_state.time_limit, F = recorder_state.fade_length;
  if (L == 0 || F == 0 || n + F < L) return 256;
  if (n >= L) return 0;
  return (L - 1 - n) * 256 / F;
}

uint32_t recorder_fade_gain(uint64_t s) {
  uint32_t L = recorder_state.time_limit, F = recorder_state.fade_length;
  if (L == 0 || F == 0) return 65536;
  // In 64 bits: 315 samples a frame outgrow 32 bits from a limit of 13634880 frames (54 h).
  uint64_t E = uint64_t(AVI_AUDIO_SAMPLES_PER_FRAME) * L;
  uint64_t G = uint64_t(AVI_AUDIO_SAMPLES_PER_FRAME) * F;
  if (s + G <= E) return 65536;
  if (s >= E) return 0;
  // (E - s) / G as 16.16: shift both down until the divisor fits 16 bits, so the dividend
  // (never above G) shifted up by 16 stays within 32 bits, as on the original machine.
  int k = 0;
  while ((G >> k) > 65535) k++;
  return uint32_t((((E - s) >> k) << 16) / (G >> k));
}

// Waits that read tick_count and stop_requested, which interrupt handlers write. Unless told
// not to idle (/NOIDLE), each poll gives the time slice back, as the clock's own tick wait does.
static void pace_poll() {
  if (!(recorder_state.flags & RECORDER_FLAG_NOIDLE)) dos_release_time_slice();
}

static void recorder_pace() {
  RecorderState& r = recorder_state;
  if (r.flags & RECORDER_FLAG_FAST) return;
  if (sound_live_card_recording()) {
    // Keep the card's queue near 1/20 s so the echo stays in step.
    uint32_t since = tick_count;
    while (sound_queued_frames() > RECORDER_CARD_QUEUE_TARGET && tick_count - since < 3 &&
           !stop_request_pending())
      pace_poll();
    return;
  }
  // Never run ahead of real time.
  while (tick_count - r.start_tick < r.frames_handed && !stop_request_pending()) pace_poll();
}

int recorder_capture_frame(const uint8_t* frame, const uint8_t* palette, const int16_t* audio, int repeats) {
  std::unique_lock<std::mutex> hold(session_lock);
  RecorderState& r = recorder_state;
  if (!r.open) return 0;
  // A failure of the writer since the last frame (a write, the 2 GB guard) ends the recording.
  if (pipeline_error() != 0) {
    close_session();
    return 0;
  }
  uint32_t n = r.frames_handed;
  RecorderFrame* f = pipeline_next_frame(repeats);
  if (!f->repeats) pipeline_put_picture(f, frame);
  memcpy(f->palette, palette, sizeof f->palette);
  f->level = recorder_frame_level(n);
  memcpy(f->audio, audio, AVI_AUDIO_CHUNK_BYTES);
  if (r.time_limit != 0 && r.fade_length != 0) {
    uint64_t first = uint64_t(n) * AVI_AUDIO_SAMPLES_PER_FRAME;
    for (uint32_t i = 0; i < AVI_AUDIO_SAMPLES_PER_FRAME; i++) {
      uint32_t g = recorder_fade_gain(first + i);
      if (g < 65536) f->audio[i] = int16_t((int32_t(f->audio[i]) * int32_t(g >> 1)) >> 15);
    }
  }
  pipeline_hand_over();
  r.frames_handed = n + 1;
  if (pipeline_error() != 0 || (r.time_limit != 0 && r.frames_handed >= r.time_limit)) {
    close_session();
    return 0;
  }
  hold.unlock();  // the pacing below touches no file
  recorder_pace();
  return 1;
}

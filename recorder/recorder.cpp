// The recording session (see recorder.h): open and close around the file writer, one recorded
// frame per main-loop pass, the end-of-recording fade and the pacing against real time. Leans
// on the frame clock (core/clock.h), the present hooks (core/present.h), quit_requested and the
// options (core/options.h), the palette (gfx/palette.h) and the mixer (audio/mixer.h).
#include "recorder/recorder.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "audio/mixer.h"
#include "core/clock.h"
#include "core/options.h"
#include "core/present.h"
#include "gfx/palette.h"
#include "platform/pc.h"
#include "recorder/zmbv.h"

RecorderState recorder_state = {0, 0, nullptr, {}, {}, 0, 0, 0, 0, 0, 0, nullptr, RECORDER_SIZE_LIMIT};

// Held by the show's thread while it opens, records a frame or closes, so that a rescue from
// another thread (recorder_rescue) finishes the file only between frames. Never contended but
// by a rescue.
static std::mutex session_lock;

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

int32_t recorder_status() { return avi_writer.error; }
uint32_t recorder_frame_count() { return recorder_state.frames_recorded; }
int recorder_is_open() { return recorder_state.open; }

static void free_session_buffers() {
  free(recorder_state.grabbed);
  recorder_state.grabbed = nullptr;
  free(recorder_state.audio);
  recorder_state.audio = nullptr;
  zmbv_free();
}

void recorder_on_present() {
  if (back_buffer != nullptr) memcpy(recorder_state.grabbed, back_buffer, SCREEN_BYTES);
  memcpy(recorder_state.presented_palette, palette_current(), PALETTE_BYTES);
  recorder_state.presented = 1;
}

int32_t recorder_open(const char* path, int flags) {
  std::lock_guard<std::mutex> hold(session_lock);
  RecorderState& r = recorder_state;
  if (r.open) return 0;
  avi_writer.error = 0;
  r.flags = flags;
  r.frames_recorded = 0;
  r.samples_written = 0;
  r.presented = 0;

  r.grabbed = static_cast<uint8_t*>(malloc(SCREEN_BYTES));
  r.audio = static_cast<int16_t*>(malloc(AVI_AUDIO_CHUNK_BYTES));
  if (r.grabbed == nullptr || r.audio == nullptr || !zmbv_alloc()) {
    free_session_buffers();
    avi_writer.error = RECORDER_ERROR_MEMORY;
    return avi_writer.error;
  }
  // Allocates the file's I/O buffer (code 2), then creates the file (code 1).
  int32_t code = avi_open(path);
  if (code != 0) {
    free_session_buffers();
    return code;
  }
  // A first pass that presents nothing records the screen as it is now.
  if (back_buffer != nullptr)
    memcpy(r.grabbed, back_buffer, SCREEN_BYTES);
  else
    memset(r.grabbed, 0, SCREEN_BYTES);
  memcpy(r.carried_palette, palette_current(), PALETTE_BYTES);

  avi_write_headers();
  if (avi_writer.error != 0) {
    code = avi_writer.error;
    avi_discard();
    free_session_buffers();
    avi_writer.error = code;
    return code;
  }
  set_post_present_hook(recorder_on_present);
  clock_freeze(1);
  r.start_tick = tick_count;
  r.open = 1;
  return 0;
}

static void close_session() {
  RecorderState& r = recorder_state;
  if (!r.open) return;
  r.open = 0;
  // The hook would copy into freed buffers; the clock must run on for the rest of the shutdown.
  set_post_present_hook(nullptr);
  clock_freeze(0);
  // After a failed write the report counts the frames the file holds.
  r.frames_recorded = avi_finish(r.frames_recorded, uint32_t(r.samples_written));
  r.samples_written = uint64_t(r.frames_recorded) * AVI_AUDIO_SAMPLES_PER_FRAME;
  free_session_buffers();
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
  // process ends. Its hook and its clock are its own; only the file is finished here, and the
  // buffers the hook copies into stay.
  RecorderState& r = recorder_state;
  if (!r.open) return 0;
  r.open = 0;
  r.frames_recorded = avi_finish(r.frames_recorded, uint32_t(r.samples_written));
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

// Waits that read tick_count and quit_requested, which interrupt handlers write. Unless the
// program was told not to idle (/NOIDLE), each poll gives the time slice back, as the clock's
// own tick wait does.
static void pace_poll() {
  if (program_options.idle) dos_release_time_slice();
}

static void recorder_pace() {
  RecorderState& r = recorder_state;
  if (r.flags & RECORDER_FLAG_FAST) return;
  if (sound_live_card_recording()) {
    // Keep the card's queue near 1/20 s so the echo stays in step.
    uint32_t since = tick_count;
    while (sound_queued_frames() > RECORDER_CARD_QUEUE_TARGET && tick_count - since < 3 && !quit_requested)
      pace_poll();
    return;
  }
  // Never run ahead of real time.
  while (tick_count - r.start_tick < r.frames_recorded && !quit_requested) pace_poll();
}

void recorder_capture_frame() {
  std::unique_lock<std::mutex> hold(session_lock);
  RecorderState& r = recorder_state;
  if (!r.open) return;
  if (avi_writer.position > r.size_limit) {
    avi_set_error(RECORDER_ERROR_SIZE_LIMIT);
    close_session();
    quit_requested = 1;
    return;
  }
  uint32_t n = r.frames_recorded;
  zmbv_convert_frame(r.grabbed, r.presented ? r.presented_palette : r.carried_palette,
                     recorder_frame_level(n));
  zmbv_encode_frame(n % ZMBV_KEY_INTERVAL == 0);
  zmbv_swap_frames();
  r.frames_recorded = n + 1;

  sound_render(r.audio, AVI_AUDIO_SAMPLES_PER_FRAME);
  if (r.time_limit != 0 && r.fade_length != 0) {
    for (uint32_t i = 0; i < AVI_AUDIO_SAMPLES_PER_FRAME; i++) {
      uint32_t g = recorder_fade_gain(r.samples_written + i);
      if (g < 65536) r.audio[i] = int16_t((int32_t(r.audio[i]) * int32_t(g >> 1)) >> 15);
    }
  }
  avi_write_chunk("01wb", r.audio, AVI_AUDIO_CHUNK_BYTES, AVI_FLAG_KEY_FRAME);
  r.samples_written += AVI_AUDIO_SAMPLES_PER_FRAME;

  if (avi_writer.error != 0 || (r.time_limit != 0 && r.frames_recorded >= r.time_limit)) {
    close_session();
    quit_requested = 1;
    return;
  }
  // Every second of recorded time the header is made true for the file so far: a recording
  // whose process is killed keeps all but its last second, and its length.
  if (r.frames_recorded % RECORDER_CHECKPOINT_FRAMES == 0)
    avi_checkpoint(r.frames_recorded, uint32_t(r.samples_written));
  hold.unlock();  // the pacing below touches no file
  recorder_pace();
  clock_step();
  memcpy(r.carried_palette, palette_current(), PALETTE_BYTES);
  r.presented = 0;
}

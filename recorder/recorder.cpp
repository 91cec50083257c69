// The recording session (see recorder.h): open and close around the file writer, one recorded
// frame per pass of the show, the end-of-recording fade and the pacing against real time.
// Leans on the live tick count (core/clock.h), the stop request (core/keyboard.h) and the
// mixer's card queue (audio/mixer.h) for the pacing.
#include "recorder/recorder.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "audio/mixer.h"
#include "core/clock.h"
#include "core/keyboard.h"
#include "platform/pc.h"
#include "recorder/zmbv.h"
#include "recorder/zmbv_compact.h"

RecorderState recorder_state = {0, 0, 0, 0, 0, 0, 0, nullptr, RECORDER_SIZE_LIMIT, nullptr};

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
  RecorderState& r = recorder_state;
  free(r.audio);
  r.audio = nullptr;
  zmbv_free();
  if (r.compact) {
    zmbv_compact_free(r.compact);
    free(r.compact);
    r.compact = nullptr;
  }
}

// The video encoder the flags ask for: the default one's buffers, or a compact encoder of the
// session's own. 1, or 0 when memory ran out (or the build has no compact encoder).
static int alloc_encoder(int flags) {
  RecorderState& r = recorder_state;
  if (!(flags & RECORDER_FLAG_COMPACT)) return zmbv_alloc();
  r.compact = static_cast<ZmbvCompactEncoder*>(malloc(sizeof(ZmbvCompactEncoder)));
  if (r.compact && zmbv_compact_init(r.compact)) return 1;
  free(r.compact);
  r.compact = nullptr;
  return 0;
}

int32_t recorder_open(const char* path, int flags) {
  std::lock_guard<std::mutex> hold(session_lock);
  RecorderState& r = recorder_state;
  if (r.open) return 0;
  avi_writer.error = 0;
  r.flags = flags;
  r.frames_recorded = 0;
  r.samples_written = 0;

  r.audio = static_cast<int16_t*>(malloc(AVI_AUDIO_CHUNK_BYTES));
  if (r.audio == nullptr || !alloc_encoder(flags)) {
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
  if (r.compact)
    avi_write_headers(8);
  else
    avi_write_headers();
  if (avi_writer.error != 0) {
    code = avi_writer.error;
    avi_discard();
    free_session_buffers();
    avi_writer.error = code;
    return code;
  }
  r.start_tick = tick_count;
  r.open = 1;
  return 0;
}

static void close_session() {
  RecorderState& r = recorder_state;
  if (!r.open) return;
  r.open = 0;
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
    while (sound_queued_frames() > RECORDER_CARD_QUEUE_TARGET && tick_count - since < 3 && !stop_requested)
      pace_poll();
    return;
  }
  // Never run ahead of real time.
  while (tick_count - r.start_tick < r.frames_recorded && !stop_requested) pace_poll();
}

int recorder_capture_frame(const uint8_t* frame, const uint8_t* palette, const int16_t* audio) {
  std::unique_lock<std::mutex> hold(session_lock);
  RecorderState& r = recorder_state;
  if (!r.open) return 0;
  if (avi_writer.position > r.size_limit) {
    avi_set_error(RECORDER_ERROR_SIZE_LIMIT);
    close_session();
    return 0;
  }
  uint32_t n = r.frames_recorded;
  int key = n % ZMBV_KEY_INTERVAL == 0;
  if (r.compact) {
    uint32_t size = zmbv_compact_encode_frame(r.compact, frame, palette, recorder_frame_level(n), key);
    if (size == 0) avi_set_error(RECORDER_ERROR_MEMORY);  // zlib out of its state
    avi_write_video_chunk(r.compact->chunk, size, key);
  } else {
    zmbv_convert_frame(frame, palette, recorder_frame_level(n));
    zmbv_encode_frame(key);
    zmbv_swap_frames();
  }
  r.frames_recorded = n + 1;

  memcpy(r.audio, audio, AVI_AUDIO_CHUNK_BYTES);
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
    return 0;
  }
  // Every second of recorded time the header is made true for the file so far: a recording
  // whose process is killed keeps all but its last second, and its length.
  if (r.frames_recorded % RECORDER_CHECKPOINT_FRAMES == 0)
    avi_checkpoint(r.frames_recorded, uint32_t(r.samples_written));
  hold.unlock();  // the pacing below touches no file
  recorder_pace();
  return 1;
}

// The recording session: with /REC the show is rendered pass by pass into an AVI file. The
// show's pass (one tick of show time) hands each frame, its palette and its 315 samples of
// sound to recorder_capture_frame, which applies the fade-out of picture and sound at the end
// of a time-limited recording, hands the frame on to be encoded (recorder/zmbv.h, or with
// /COMPACT recorder/zmbv_compact.h) and written (recorder/pipeline.h: on the encoder workers,
// or on the show's line with one), paces itself against real time unless /FAST, and ends the
// recording at the time limit, at the 2 GB guard or on a failure. Main line only (but for
// recorder_rescue, and the counts and the status, which any thread may read).
#pragma once

#include <cstdint>

#include "recorder/avi.h"
#include "recorder/pipeline.h"

constexpr int RECORDER_FLAG_FAST = 1;                  // /FAST: no pacing against real time
constexpr int RECORDER_FLAG_NOIDLE = 2;                // /NOIDLE: the pacing waits spin
constexpr int RECORDER_FLAG_COMPACT = 4;               // /COMPACT: ZMBV's 8-bit format, zlib
constexpr uint32_t RECORDER_SIZE_LIMIT = 1900000000u;  // bytes; checked before each frame
constexpr uint32_t RECORDER_CARD_QUEUE_TARGET = 1102;  // samples queued on an echoing card

struct RecorderState {
  int open;                  // 1 between a successful open and the close
  int flags;                 // RECORDER_FLAG_FAST | RECORDER_FLAG_NOIDLE | RECORDER_FLAG_COMPACT
  uint32_t time_limit;       // ticks (= frames), 0 = none
  uint32_t fade_length;      // ticks, never more than a non-zero time limit
  uint32_t frames_handed;    // frames handed over to be encoded and written
  uint32_t frames_recorded;  // once closed: the frames the file holds
  uint32_t start_tick;       // live tick_count at open
  uint32_t size_limit;       // RECORDER_SIZE_LIMIT unless a test lowers it
  uint32_t workers;          // asked for (0: as many as the processors this process may use)
};

extern RecorderState recorder_state;

void recorder_set_time_limit(uint32_t limit_ticks, uint32_t fade_ticks);
int32_t recorder_open(const char* path, int flags);
// The same with a destination of the caller's for the file's bytes (AviSink, recorder/avi.h):
// a page that streams the file out as it comes, a test's. Returns 0, or 2 or 3 as the open.
int32_t recorder_open_sink(const AviSink& sink, int flags);
// Records one pass: its frame (64000 bytes) through its palette (768, 6-bit), and its
// AVI_AUDIO_SAMPLES_PER_FRAME samples of sound; repeats = 1 says the frame is the same picture
// as the one handed over the time before (a pass that presented nothing), which then need not
// be copied. 1 while the recording goes on; 0 when none is open or when this frame ended it
// (the time limit, a failure of the file's writer, noticed at the latest a frame later: the
// recorder has closed itself and the show should end).
int recorder_capture_frame(const uint8_t* frame, const uint8_t* palette, const int16_t* audio, int repeats);
void recorder_close();
// The result code: the first failure so far (the file's writer may have failed since the last
// frame), or 0.
int32_t recorder_status();
// Frames written into the file so far (the frames handed over may be ahead); once closed, the
// frames the file holds.
uint32_t recorder_frame_count();
int recorder_is_open();
// The encoder workers of the recordings opened from now on: 1 encodes and writes every frame on
// the show's line; 0 (the default) as many as the processors this process may use. Held at
// PIPELINE_MOST_WORKERS; 1 where the build has no threads.
void recorder_set_workers(uint32_t workers);
// The workers a recording opened now would use (the open one: those it has).
uint32_t recorder_workers();
// 16.16 gain of audio sample s of a time-limited recording: 65536 until the fade, then falling
// linearly to 0 at the end.
uint32_t recorder_fade_gain(uint64_t s);
// Picture level 0..256 of frame n (256 outside the fade).
uint32_t recorder_frame_level(uint32_t n);
// The report's text for a result code; codes outside 0..4 read as a write failure.
const char* recorder_result_text(int32_t code);
// Lowers the 2 GB guard so tests can reach it; 0 restores RECORDER_SIZE_LIMIT.
void recorder_set_size_limit(uint32_t bytes);
// For a process that must end while the show's thread is stuck (a stop request it does not
// answer), from another thread: finishes the file as recorder_close does (the frames handed
// over written, index, header) when a recording is open and no frame is being handed over,
// waiting at most wait_ms for the frame under way and about as long again for the frames in
// flight (what is not written by then is left out). 1 when it finished the file
// (recorder_status and recorder_frame_count then give the report), 0 otherwise. The recorder
// stays taken: a frame or a close the show's thread tries afterwards waits until the process
// ends, which must follow.
int recorder_rescue(uint32_t wait_ms);

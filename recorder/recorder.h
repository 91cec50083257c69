// The recording session: with /REC the show is rendered pass by pass into an AVI file. The
// show's pass (one tick of show time) hands each frame, its palette and its 315 samples of
// sound to recorder_capture_frame, which encodes the frame (recorder/zmbv.h, or with /COMPACT
// recorder/zmbv_compact.h), applies the fade-out of picture and sound at the end of a
// time-limited recording, writes both chunks, paces itself against real time unless /FAST,
// and ends the recording at the time limit, at the 2 GB guard or on a failure. Main line only
// (but for recorder_rescue).
#pragma once

#include <cstdint>

#include "recorder/avi.h"

constexpr int RECORDER_FLAG_FAST = 1;                  // /FAST: no pacing against real time
constexpr int RECORDER_FLAG_NOIDLE = 2;                // /NOIDLE: the pacing waits spin
constexpr int RECORDER_FLAG_COMPACT = 4;               // /COMPACT: ZMBV's 8-bit format, zlib
constexpr uint32_t RECORDER_SIZE_LIMIT = 1900000000u;  // bytes; checked before each frame
constexpr uint32_t RECORDER_CARD_QUEUE_TARGET = 1102;  // samples queued on an echoing card
constexpr uint32_t RECORDER_CHECKPOINT_FRAMES = 70;    // header made true every second recorded

struct ZmbvCompactEncoder;

struct RecorderState {
  int open;              // 1 between a successful open and the close
  int flags;             // RECORDER_FLAG_FAST | RECORDER_FLAG_NOIDLE | RECORDER_FLAG_COMPACT
  uint32_t time_limit;   // ticks (= frames), 0 = none
  uint32_t fade_length;  // ticks, never more than a non-zero time limit
  uint32_t frames_recorded;
  uint64_t samples_written;     // 64 bits, as the fade reckons with them
  uint32_t start_tick;          // live tick_count at open
  int16_t* audio;               // AVI_AUDIO_SAMPLES_PER_FRAME samples: the current frame's sound
  uint32_t size_limit;          // RECORDER_SIZE_LIMIT unless a test lowers it
  ZmbvCompactEncoder* compact;  // the compact recording's encoder; null for the default format
};

extern RecorderState recorder_state;

void recorder_set_time_limit(uint32_t limit_ticks, uint32_t fade_ticks);
int32_t recorder_open(const char* path, int flags);
// Records one pass: its frame (64000 bytes) through its palette (768, 6-bit), and its
// AVI_AUDIO_SAMPLES_PER_FRAME samples of sound. 1 while the recording goes on; 0 when none is
// open or when this frame ended it (the time limit, the size guard, a failure: the recorder
// has closed itself and the show should end).
int recorder_capture_frame(const uint8_t* frame, const uint8_t* palette, const int16_t* audio);
void recorder_close();
int32_t recorder_status();
// Frames recorded so far; once closed after a failed write, the frames the file holds.
uint32_t recorder_frame_count();
int recorder_is_open();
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
// answer), from another thread: finishes the file as recorder_close does (index, header) when
// a recording is open and no frame is being recorded, waiting at most wait_ms for the frame
// under way. 1 when it finished the file (recorder_status and recorder_frame_count then give
// the report), 0 otherwise. The recorder stays taken: a frame or a close the show's thread
// tries afterwards waits until the process ends, which must follow.
int recorder_rescue(uint32_t wait_ms);

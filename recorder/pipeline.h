// The recording's frames on their way from the show's line into the file. The show's line
// fills a frame record (picture, palette, fade level, sound) and hands it over without waiting
// for its encoding; encoder workers turn frames into ZMBV chunks side by side, each with an
// encoder of its own (recorder/zmbv.h), and one writer thread puts the chunks into the file in
// the frames' order with their sound chunks, the header checkpoints every second of recorded
// time and the 2 GB guard, exactly as one thread would (recorder/avi.h).
//
// Frames travel in units: runs of PIPELINE_UNIT_FRAMES consecutive frames that one worker
// encodes in order, so a unit's bytes depend only on its frames and the frames before it. A
// compact frame is encoded in two steps (recorder/zmbv_compact.h): its payload from its picture
// and the one before, then its compression primed with the payloads before it in its key-frame
// interval; a worker prepares its unit's payloads, then compresses its frames, waiting where
// needed for the workers of the units before to have prepared theirs (which wait for nothing),
// so the frames of one interval are encoded side by side. The ring holds a bounded number of
// units (4 x workers, and in the compact format those the windows reach back over), so the
// frames in flight and their memory stay bounded (pipeline_memory_bound). With one worker there
// are no threads: every frame is encoded and written on the show's line when handed over.
//
// The show's line never takes a lock: it publishes each unit with an atomic store and wakes a
// sleeping worker (a system call only when one sleeps); it waits only while every unit is in
// flight. A pass that presents nothing repeats the picture before, and its record refers to
// that picture instead of copying it.
//
// Caller contract: the show's line (or whoever drives the recording) calls alloc, start,
// next_frame, hand_over and close; any thread may read pipeline_error and
// pipeline_frames_written. Only the writer touches the AVI writer between start and close.
#pragma once

#include <cstdint>

#include "recorder/avi.h"

constexpr uint32_t PIPELINE_PICTURE_BYTES = 64000;  // 320 x 200 palette indices
constexpr uint32_t PIPELINE_PALETTE_BYTES = 768;
constexpr uint32_t PIPELINE_MOST_WORKERS = 64;
constexpr uint32_t PIPELINE_UNIT_FRAMES = 4;         // default frames one worker encodes in a row
constexpr uint32_t PIPELINE_UNITS_PER_WORKER = 4;    // default units in the ring for each worker
constexpr int PIPELINE_WORKER_NICENESS = 10;         // the workers' scheduling priority, below the show's
constexpr uint32_t RECORDER_CHECKPOINT_FRAMES = 70;  // header made true every second recorded

// One frame as the show's line hands it over (aligned: records sit side by side and pictures
// are copied a cache line at a time).
struct alignas(64) RecorderFrame {
  uint8_t picture[PIPELINE_PICTURE_BYTES];     // its picture, unless it repeats the one before
  uint8_t palette[PIPELINE_PALETTE_BYTES];     // 6-bit, as shown
  int16_t audio[AVI_AUDIO_SAMPLES_PER_FRAME];  // the frame's sound, the recording's fade applied
  uint32_t level;                              // the picture's fade level, 0..256
  int repeats;                                 // 1: its picture is the one in the record of the frame before
};

// The workers a recording uses when nothing else is asked: the processors this process may run
// on, at most PIPELINE_MOST_WORKERS; 1 where the build has no threads.
uint32_t pipeline_default_workers();
// The workers a pipeline asked for `asked` gets: 0 the default, others held to 1 to
// PIPELINE_MOST_WORKERS; 1 where the build has no threads.
uint32_t pipeline_workers_for(uint32_t asked);
// Heap bytes a pipeline of `workers` keeps at most while it records, in the default or the
// compact format: frame records, encoders and their chunks at their largest.
uint64_t pipeline_memory_bound(uint32_t workers, bool compact);

// Allocates the frame records, the encoders and the units for pipeline_workers_for(workers),
// in the default format or the compact one: 0, or RECORDER_ERROR_MEMORY with nothing left
// allocated (also for the compact format in a build without its encoder).
int32_t pipeline_alloc(uint32_t workers, bool compact);
// Starts the workers and the writer for an AVI writer whose header is written; size_limit is
// the 2 GB guard in bytes. Threads that cannot be started leave the recording on the show's line.
void pipeline_start(uint32_t size_limit);
// The workers the pipeline has (1: everything on the show's line); 0 when none is allocated.
uint32_t pipeline_workers();
// The record for the next frame, once a slot is free (waits while every unit is in flight).
// same_picture: the frame's picture is the one handed over just before; the record then
// refers to it where it can (repeats = 1: nothing to copy), else the caller copies it in.
RecorderFrame* pipeline_next_frame(int same_picture);
// Copies a frame's picture (PIPELINE_PICTURE_BYTES) into its record.
void pipeline_put_picture(RecorderFrame* f, const uint8_t* picture);
// Hands the frame just filled over. With one worker it is encoded and written now.
void pipeline_hand_over();
// The writer's first failure (a result code), 0 while there is none.
int32_t pipeline_error();
// Frames whose two chunks are in the file.
uint32_t pipeline_frames_written();
// Ends the recording's flow: every frame handed over is encoded and written (dropped after a
// failure), the threads end and the memory is freed; *frames is set to the frames written and
// the AVI writer is the caller's again. With wait_ms > 0 (a rescue from another thread) it gives
// up after about that long, telling the writer to stop after its frame; 0 when even that did
// not end it in time (nothing is freed then and the AVI writer must be left alone), else 1.
int pipeline_close(uint32_t wait_ms, uint32_t* frames);

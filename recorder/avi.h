// The recording file's byte-level writer: a RIFF AVI 1.0 file with one ZMBV video stream
// (320x200, 70 frames per second) and one 16-bit mono 22050 Hz PCM stream, one video and one
// audio chunk per frame, an idx1 index, and a header whose sizes and counts are patched at the
// end.
//
// One writer exists in the program, driven by one thread at a time. It keeps one result code in
// which the first failure wins; once it is set, writes and chunks do nothing, so the file stays
// as it was at the failure.
//
// The header's sizes and counts are true at every moment that matters: rewritten in place as
// the recording goes (avi_checkpoint), so a file whose process was killed plays up to the last
// rewrite; written for good at the close; and after a failed write made true in place for the
// frames the file holds, which is all that can be done without new space.
//
// The bytes go to a destination behind a narrow seam (AviSink): the next bytes, a header field
// rewritten in place, and the close, plus the measure and the cut that a failed write needs.
// The program's destination is a file (recorder/avi_file.cpp); another (a page streaming the
// file out as it comes) supplies its own. Every rewrite lies within the header block (the first
// AVI_HEADER_BYTES), so a destination that streams need keep only those bytes to patch.
#pragma once

#include <cstdint>

// Result codes of a recording (the writer's `error`).
constexpr int32_t RECORDER_OK = 0;
constexpr int32_t RECORDER_ERROR_CREATE = 1;      // the output file cannot be created
constexpr int32_t RECORDER_ERROR_MEMORY = 2;      // a buffer or the index cannot be allocated
constexpr int32_t RECORDER_ERROR_WRITE = 3;       // a write, seek or flush failed
constexpr int32_t RECORDER_ERROR_SIZE_LIMIT = 4;  // the file passed the 2 GB guard

constexpr uint32_t AVI_IO_BUFFER_BYTES = 65536;
constexpr uint32_t AVI_MOVI_BASE = 322;                // file offset of the "movi" list type
constexpr uint32_t AVI_HEADER_BYTES = 326;             // the first movi chunk starts here
constexpr uint32_t AVI_FLAG_KEY_FRAME = 0x10;          // idx1 flag: key frame / audio chunk
constexpr uint32_t AVI_INDEX_GROWTH = 4096;            // entries added each time the index fills
constexpr uint32_t AVI_AUDIO_SAMPLES_PER_FRAME = 315;  // 22050 Hz / 70 frames per second
constexpr uint32_t AVI_AUDIO_CHUNK_BYTES = AVI_AUDIO_SAMPLES_PER_FRAME * 2;

// Where the file's bytes go. Each operation returns 1 on success, 0 on failure.
struct AviSink {
  void* context;
  // The next count bytes of the file, after those written so far.
  int (*write)(void* context, const void* data, uint32_t count);
  // Rewrites count bytes at offset (within the header block) in place, once every byte written
  // before has reached the destination.
  int (*patch)(void* context, uint32_t offset, const void* data, uint32_t count);
  // After a failed write: drops whatever was taken but never delivered, and gives the bytes the
  // destination holds (-1 when it cannot tell, a device); cut shortens it to size bytes.
  int64_t (*measure)(void* context);
  int (*cut)(void* context, uint32_t size);
  // Delivers what is left and ends the output (0 when that failed); the sink is done with.
  int (*close)(void* context);
};

// One idx1 entry, laid out exactly as in the file.
struct AviIndexEntry {
  char id[4];       // chunk id, e.g. "00dc"
  uint32_t flags;   // AVI_FLAG_KEY_FRAME or 0
  uint32_t offset;  // chunk header position minus AVI_MOVI_BASE
  uint32_t size;    // data size without chunk header and pad byte
};

struct AviWriter {
  AviSink sink;          // the destination; sink.write null when none is open
  int32_t error;         // result code; the first failure wins
  uint32_t position;     // bytes written so far = current end of the file
  AviIndexEntry* index;  // heap array of index_capacity entries
  uint32_t index_count;
  uint32_t index_capacity;
  uint32_t largest_chunk;        // largest movi chunk data size (video or audio)
  uint32_t largest_video_chunk;  // largest 00dc data size
  // Header fields filled in at close, recorded while the header is written.
  uint32_t riff_size_at;
  uint32_t max_bytes_per_second_at;
  uint32_t total_frames_at;
  uint32_t suggested_buffer_at;
  uint32_t video_length_at;
  uint32_t video_buffer_at;
  uint32_t audio_length_at;
  uint32_t audio_buffer_at;
  uint32_t movi_size_at;
  uint32_t movi_type_at;  // base of every index offset
};

extern AviWriter avi_writer;

void avi_set_error(int32_t code);
void avi_write_bytes(const void* data, uint32_t count);
void avi_write_u8(uint32_t value);
void avi_write_u16(uint32_t value);
void avi_write_u32(uint32_t value);
void avi_write_fourcc(const char* text);
void avi_patch_u32(uint32_t file_offset, uint32_t value);
int avi_index_add(const char* chunk_id, uint32_t flags, uint32_t offset, uint32_t size);
void avi_write_chunk(const char* chunk_id, const void* data, uint32_t size, uint32_t flags);
// The header block of a ZMBV stream decoded to bits_per_pixel (32: the default recording's; 8:
// the compact recording's palettized one), for the show's 320x200 pictures unless the caller
// names another size (the tests' smaller pictures, recorder/zmbv.h).
void avi_write_headers(uint32_t bits_per_pixel = 32, uint32_t width = 320, uint32_t height = 200);
// A video frame's chunk encoded beforehand, whole in memory (recorder/zmbv.h or
// recorder/zmbv_compact.h): as avi_write_chunk with id "00dc" and the key-frame flag, and it
// counts towards largest_video_chunk.
void avi_write_video_chunk(const void* data, uint32_t size, int key);

// Resets the writer and creates the file (mode "wb") with an I/O buffer of AVI_IO_BUFFER_BYTES
// attached, as its destination. Returns 0, RECORDER_ERROR_MEMORY or RECORDER_ERROR_CREATE
// (also kept in `error`); on failure nothing stays allocated.
int32_t avi_open(const char* path);
// Resets the writer with a destination of the caller's. Returns 0.
int32_t avi_open_sink(const AviSink& sink);
// Rewrites the header's sizes and counts in place for the file as it stands after `frames`
// whole frames and `samples` audio samples (RIFF and movi sizes up to the current end), so that
// a recording cut off from here on still plays this far. Nothing once `error` is set. The
// close writes every one of these fields again, so a finished file does not depend on it.
void avi_checkpoint(uint32_t frames, uint32_t samples);
// The file's part of closing a recording: the index and the patched header, closing the
// destination, freeing the index. After a write failure (code 3) no index is written (it would
// need new space): the file is cut after the last frame it holds whole and the header is
// patched in place for those frames. Returns the frames the file holds: `frames`, or after a
// write failure those that reached the file whole.
uint32_t avi_finish(uint32_t frames, uint32_t samples);
// Closes the destination without finishing the file (a recording that never started) and frees.
void avi_discard();

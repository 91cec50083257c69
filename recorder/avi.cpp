// The recording file's byte-level writer: little-endian fields through one buffered stream, an
// error latch, the running file position, the in-memory idx1 index, the fixed header block and
// the file's finalisation. Leans on the C library's stream I/O and on dos_fopen.
#include "recorder/avi.h"

#include <cstdlib>
#include <cstring>

#include "platform/pc.h"

AviWriter avi_writer;

void avi_set_error(int32_t code) {
  if (avi_writer.error == 0) avi_writer.error = code;
}

void avi_write_bytes(const void* data, uint32_t count) {
  if (avi_writer.error != 0 || avi_writer.file == nullptr) return;
  if (count == 0) return;
  size_t written = fwrite(data, 1, count, avi_writer.file);
  if (written < count) {
    avi_set_error(RECORDER_ERROR_WRITE);
    return;
  }
  avi_writer.position += count;
}

void avi_write_u8(uint32_t value) {
  uint8_t b = uint8_t(value);
  avi_write_bytes(&b, 1);
}

void avi_write_u16(uint32_t value) {
  uint8_t b[2] = {uint8_t(value), uint8_t(value >> 8)};
  avi_write_bytes(b, 2);
}

void avi_write_u32(uint32_t value) {
  uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  avi_write_bytes(b, 4);
}

void avi_write_fourcc(const char* text) { avi_write_bytes(text, 4); }

void avi_patch_u32(uint32_t file_offset, uint32_t value) {
  if (avi_writer.error == RECORDER_ERROR_WRITE || avi_writer.file == nullptr) return;
  FILE* f = avi_writer.file;
  uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  if (fseek(f, long(file_offset), SEEK_SET) != 0 || fwrite(b, 1, 4, f) < 4) {
    avi_set_error(RECORDER_ERROR_WRITE);
    // Once a write has failed nothing more reaches the file, so the stream's place no longer
    // matters; a patch recorded over an earlier code 2 or 4 still tries to put it back.
  }
  if (fseek(f, long(avi_writer.position), SEEK_SET) != 0) avi_set_error(RECORDER_ERROR_WRITE);
}

int avi_index_add(const char* chunk_id, uint32_t flags, uint32_t offset, uint32_t size) {
  AviWriter& w = avi_writer;
  if (w.index_count == w.index_capacity) {
    uint32_t capacity = w.index_capacity + AVI_INDEX_GROWTH;
    void* grown = realloc(w.index, size_t(capacity) * sizeof(AviIndexEntry));
    if (grown == nullptr) {
      avi_set_error(RECORDER_ERROR_MEMORY);
      return 0;
    }
    w.index = static_cast<AviIndexEntry*>(grown);
    w.index_capacity = capacity;
  }
  AviIndexEntry& e = w.index[w.index_count++];
  memcpy(e.id, chunk_id, 4);
  e.flags = flags;
  e.offset = offset;
  e.size = size;
  return 1;
}

void avi_write_chunk(const char* chunk_id, const void* data, uint32_t size, uint32_t flags) {
  AviWriter& w = avi_writer;
  if (w.error != 0) return;
  if (!avi_index_add(chunk_id, flags, w.position - AVI_MOVI_BASE, size)) return;
  avi_write_fourcc(chunk_id);
  avi_write_u32(size);
  avi_write_bytes(data, size);
  if (size & 1) avi_write_u8(0);
  if (size > w.largest_chunk) w.largest_chunk = size;
}

// A LIST or chunk whose size is filled in once its contents are written.
static uint32_t begin_sized(const char* id) {
  avi_write_fourcc(id);
  uint32_t at = avi_writer.position;
  avi_write_u32(0);
  return at;
}

static void end_sized(uint32_t size_at) { avi_patch_u32(size_at, avi_writer.position - size_at - 4); }

static void write_stream_rates(uint32_t rate) {
  avi_write_u32(0);     // flags
  avi_write_u16(0);     // priority
  avi_write_u16(0);     // language
  avi_write_u32(0);     // initial frames
  avi_write_u32(1);     // scale
  avi_write_u32(rate);  // rate: rate / scale units per second
  avi_write_u32(0);     // start
}

void avi_write_headers() {
  AviWriter& w = avi_writer;
  avi_write_fourcc("RIFF");
  w.riff_size_at = w.position;
  avi_write_u32(0);
  avi_write_fourcc("AVI ");

  uint32_t hdrl = begin_sized("LIST");
  avi_write_fourcc("hdrl");
  avi_write_fourcc("avih");
  avi_write_u32(56);
  avi_write_u32(14285);  // microseconds per frame at 70 Hz
  w.max_bytes_per_second_at = w.position;
  avi_write_u32(0);
  avi_write_u32(0);      // padding granularity
  avi_write_u32(0x110);  // has index, interleaved
  w.total_frames_at = w.position;
  avi_write_u32(0);
  avi_write_u32(0);  // initial frames
  avi_write_u32(2);  // streams
  w.suggested_buffer_at = w.position;
  avi_write_u32(0);
  avi_write_u32(320);
  avi_write_u32(200);
  for (int i = 0; i < 4; i++) avi_write_u32(0);

  // Video stream.
  uint32_t strl = begin_sized("LIST");
  avi_write_fourcc("strl");
  avi_write_fourcc("strh");
  avi_write_u32(56);
  avi_write_fourcc("vids");
  avi_write_fourcc("ZMBV");
  write_stream_rates(70);
  w.video_length_at = w.position;
  avi_write_u32(0);
  w.video_buffer_at = w.position;
  avi_write_u32(0);
  avi_write_u32(0xFFFFFFFFu);  // quality: default
  avi_write_u32(0);            // sample size: varies
  avi_write_u16(0);
  avi_write_u16(0);
  avi_write_u16(320);
  avi_write_u16(200);
  avi_write_fourcc("strf");
  avi_write_u32(40);
  avi_write_u32(40);  // BITMAPINFOHEADER size
  avi_write_u32(320);
  avi_write_u32(200);
  avi_write_u16(1);   // planes
  avi_write_u16(32);  // bits per pixel
  avi_write_fourcc("ZMBV");
  avi_write_u32(320 * 200 * 4);
  for (int i = 0; i < 4; i++) avi_write_u32(0);
  end_sized(strl);

  // Audio stream.
  strl = begin_sized("LIST");
  avi_write_fourcc("strl");
  avi_write_fourcc("strh");
  avi_write_u32(56);
  avi_write_fourcc("auds");
  avi_write_u32(0);  // handler
  write_stream_rates(22050);
  w.audio_length_at = w.position;
  avi_write_u32(0);
  w.audio_buffer_at = w.position;
  avi_write_u32(0);
  avi_write_u32(0xFFFFFFFFu);
  avi_write_u32(2);  // sample size: one 16-bit sample
  for (int i = 0; i < 4; i++) avi_write_u16(0);
  avi_write_fourcc("strf");
  avi_write_u32(18);
  avi_write_u16(1);  // PCM
  avi_write_u16(1);  // mono
  avi_write_u32(22050);
  avi_write_u32(44100);
  avi_write_u16(2);   // block align
  avi_write_u16(16);  // bits per sample
  avi_write_u16(0);   // extra size
  end_sized(strl);
  end_sized(hdrl);

  avi_write_fourcc("LIST");
  w.movi_size_at = w.position;
  avi_write_u32(0);
  w.movi_type_at = w.position;
  avi_write_fourcc("movi");
}

static void free_writer() {
  AviWriter& w = avi_writer;
  free(w.io_buffer);
  w.io_buffer = nullptr;
  free(w.index);
  w.index = nullptr;
  w.index_count = 0;
  w.index_capacity = 0;
}

int32_t avi_open(const char* path) {
  AviWriter& w = avi_writer;
  if (w.file != nullptr) avi_discard();
  free_writer();
  memset(&w, 0, sizeof w);
  w.io_buffer = static_cast<uint8_t*>(malloc(AVI_IO_BUFFER_BYTES));
  if (w.io_buffer == nullptr) {
    w.error = RECORDER_ERROR_MEMORY;
    return w.error;
  }
  w.file = dos_fopen(path, "wb");
  if (w.file == nullptr) {
    free_writer();
    w.error = RECORDER_ERROR_CREATE;
    return w.error;
  }
  setvbuf(w.file, reinterpret_cast<char*>(w.io_buffer), _IOFBF, AVI_IO_BUFFER_BYTES);
  return 0;
}

void avi_finish(uint32_t frames, uint32_t samples) {
  AviWriter& w = avi_writer;
  if (w.file == nullptr) return;
  if (w.error != RECORDER_ERROR_WRITE) {
    // After code 2 or 4 the index built so far and the header still go out, so the file plays.
    int32_t kept = w.error;
    w.error = 0;
    uint32_t idx1_at = w.position;
    avi_write_fourcc("idx1");
    avi_write_u32(16 * w.index_count);
    for (uint32_t i = 0; i < w.index_count; i++) {
      const AviIndexEntry& e = w.index[i];
      avi_write_fourcc(e.id);
      avi_write_u32(e.flags);
      avi_write_u32(e.offset);
      avi_write_u32(e.size);
    }
    avi_patch_u32(w.movi_size_at, idx1_at - AVI_MOVI_BASE);
    avi_patch_u32(w.riff_size_at, w.position - 8);
    avi_patch_u32(w.max_bytes_per_second_at, (w.largest_video_chunk + AVI_AUDIO_CHUNK_BYTES) * 70);
    avi_patch_u32(w.total_frames_at, frames);
    avi_patch_u32(w.suggested_buffer_at, w.largest_chunk + 8);
    avi_patch_u32(w.video_length_at, frames);
    avi_patch_u32(w.video_buffer_at, w.largest_video_chunk + 8);
    avi_patch_u32(w.audio_length_at, samples);
    avi_patch_u32(w.audio_buffer_at, AVI_AUDIO_CHUNK_BYTES + 8);
    if (fflush(w.file) != 0) avi_set_error(RECORDER_ERROR_WRITE);
    if (w.error == 0) w.error = kept;
  }
  avi_discard();
}

void avi_discard() {
  AviWriter& w = avi_writer;
  if (w.file != nullptr) {
    // A stream that already failed may fail its last flush too; the code is already set then.
    if (fclose(w.file) != 0 && w.error == 0) w.error = RECORDER_ERROR_WRITE;
    w.file = nullptr;
  }
  free_writer();
}

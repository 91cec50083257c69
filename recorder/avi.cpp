// The recording file's byte-level writer: little-endian fields to the destination, an error
// latch, the running file position, the in-memory idx1 index, the fixed header block and the
// file's finalisation. Leans on the destination's seam (AviSink) and nothing else.
#include "recorder/avi.h"

#include <cstdlib>
#include <cstring>

AviWriter avi_writer;

void avi_set_error(int32_t code) {
  if (avi_writer.error == 0) avi_writer.error = code;
}

void avi_write_bytes(const void* data, uint32_t count) {
  AviWriter& w = avi_writer;
  if (w.error != 0 || w.sink.write == nullptr) return;
  if (count == 0) return;
  if (!w.sink.write(w.sink.context, data, count)) {
    avi_set_error(RECORDER_ERROR_WRITE);
    return;
  }
  w.position += count;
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

static void put_u32(uint8_t b[4], uint32_t value) {
  b[0] = uint8_t(value);
  b[1] = uint8_t(value >> 8);
  b[2] = uint8_t(value >> 16);
  b[3] = uint8_t(value >> 24);
}

void avi_patch_u32(uint32_t file_offset, uint32_t value) {
  AviWriter& w = avi_writer;
  // Once a write has failed nothing more reaches the file; a patch after code 2 or 4 still goes.
  if (w.error == RECORDER_ERROR_WRITE || w.sink.write == nullptr) return;
  uint8_t b[4];
  put_u32(b, value);
  if (!w.sink.patch(w.sink.context, file_offset, b, 4)) avi_set_error(RECORDER_ERROR_WRITE);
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

void avi_write_video_chunk(const void* data, uint32_t size, int key) {
  AviWriter& w = avi_writer;
  if (w.error != 0) return;
  avi_write_chunk("00dc", data, size, key ? AVI_FLAG_KEY_FRAME : 0);
  if (w.error == 0 && size > w.largest_video_chunk) w.largest_video_chunk = size;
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

void avi_write_headers(uint32_t bits_per_pixel, uint32_t width, uint32_t height) {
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
  avi_write_u32(width);
  avi_write_u32(height);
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
  avi_write_u16(width);
  avi_write_u16(height);
  avi_write_fourcc("strf");
  avi_write_u32(40);
  avi_write_u32(40);  // BITMAPINFOHEADER size
  avi_write_u32(width);
  avi_write_u32(height);
  avi_write_u16(1);  // planes
  avi_write_u16(bits_per_pixel);
  avi_write_fourcc("ZMBV");
  avi_write_u32(width * height * bits_per_pixel / 8);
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
  free(w.index);
  w.index = nullptr;
  w.index_count = 0;
  w.index_capacity = 0;
}

int32_t avi_open_sink(const AviSink& sink) {
  AviWriter& w = avi_writer;
  if (w.sink.write != nullptr) avi_discard();
  free_writer();
  memset(&w, 0, sizeof w);
  w.sink = sink;
  return 0;
}

namespace {

// A header field that depends on the recording: where it is and what it says.
struct HeaderField {
  uint32_t at;
  uint32_t value;
};
constexpr int HEADER_FIELDS = 9;

// The recording's header fields for a movi list ending at movi_end and a file ending at
// file_end, in the order the close patches them.
void header_fields(uint32_t movi_end, uint32_t file_end, uint32_t frames, uint32_t samples, uint32_t largest,
                   uint32_t largest_video, HeaderField out[HEADER_FIELDS]) {
  const AviWriter& w = avi_writer;
  out[0] = {w.movi_size_at, movi_end - AVI_MOVI_BASE};
  out[1] = {w.riff_size_at, file_end - 8};
  out[2] = {w.max_bytes_per_second_at, (largest_video + AVI_AUDIO_CHUNK_BYTES) * 70};
  out[3] = {w.total_frames_at, frames};
  out[4] = {w.suggested_buffer_at, largest + 8};
  out[5] = {w.video_length_at, frames};
  out[6] = {w.video_buffer_at, largest_video + 8};
  out[7] = {w.audio_length_at, samples};
  out[8] = {w.audio_buffer_at, AVI_AUDIO_CHUNK_BYTES + 8};
}

void patch_header(uint32_t movi_end, uint32_t file_end, uint32_t frames, uint32_t samples) {
  HeaderField fields[HEADER_FIELDS];
  header_fields(movi_end, file_end, frames, samples, avi_writer.largest_chunk, avi_writer.largest_video_chunk,
                fields);
  for (const HeaderField& f : fields) avi_patch_u32(f.at, f.value);
}

// Writes the fields in place; false when one is refused.
bool write_fields_in_place(const HeaderField fields[HEADER_FIELDS]) {
  const AviSink& sink = avi_writer.sink;
  for (int i = 0; i < HEADER_FIELDS; i++) {
    uint8_t b[4];
    put_u32(b, fields[i].value);
    if (!sink.patch(sink.context, fields[i].at, b, 4)) return false;
  }
  return true;
}

// After a failed write (code 3): what the destination took but never delivered is dropped
// (those bytes must not reach the file now, after a gap), the file is measured, cut after the
// last frame whose two chunks it holds whole, and the header is written in place for those
// frames. No byte goes past the file's end, so a full disk or a size limit cannot refuse it;
// there is no index, which would need new space. Returns the frames.
uint32_t salvage(uint32_t frames) {
  AviWriter& w = avi_writer;
  int64_t measured = w.sink.measure(w.sink.context);
  bool regular = measured >= 0;
  // Elsewhere (a device) what arrived cannot be measured: count what the writer handed over.
  uint64_t size = regular ? uint64_t(measured) : uint64_t(w.position);
  uint32_t held = 0, end = AVI_HEADER_BYTES, largest = 0, largest_video = 0;
  // Each frame put a 00dc entry and then a 01wb entry into the index, the video one only once
  // its chunk was complete.
  for (uint32_t i = 0; i + 1 < w.index_count && held < frames; i += 2) {
    const AviIndexEntry& video = w.index[i];
    const AviIndexEntry& audio = w.index[i + 1];
    if (memcmp(video.id, "00dc", 4) != 0 || memcmp(audio.id, "01wb", 4) != 0) break;
    uint64_t audio_end = uint64_t(AVI_MOVI_BASE) + audio.offset + 8 + audio.size + (audio.size & 1);
    if (audio_end > size) break;
    held++;
    end = uint32_t(audio_end);
    if (video.size > largest_video) largest_video = video.size;
    if (video.size > largest) largest = video.size;
    if (audio.size > largest) largest = audio.size;
  }
  if (!regular) return held;
  if (size > end && !w.sink.cut(w.sink.context, end)) {
    // The tail stays; the header below still says where the frames end.
  }
  HeaderField fields[HEADER_FIELDS];
  header_fields(end, end, held, held * AVI_AUDIO_SAMPLES_PER_FRAME, largest, largest_video, fields);
  write_fields_in_place(fields);  // nothing more can be done for a file that refuses them
  return held;
}

}  // namespace

void avi_checkpoint(uint32_t frames, uint32_t samples) {
  AviWriter& w = avi_writer;
  if (w.sink.write == nullptr || w.error != 0) return;
  // A patch delivers the chunks before the header that counts them.
  HeaderField fields[HEADER_FIELDS];
  header_fields(w.position, w.position, frames, samples, w.largest_chunk, w.largest_video_chunk, fields);
  if (!write_fields_in_place(fields)) avi_set_error(RECORDER_ERROR_WRITE);
}

uint32_t avi_finish(uint32_t frames, uint32_t samples) {
  AviWriter& w = avi_writer;
  if (w.sink.write == nullptr) return 0;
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
    // The patches deliver the index before them.
    patch_header(idx1_at, w.position, frames, samples);
    if (w.error == 0) w.error = kept;
  }
  // A write failed during the recording, or while the index went out.
  if (w.error == RECORDER_ERROR_WRITE) frames = salvage(frames);
  avi_discard();
  return frames;
}

void avi_discard() {
  AviWriter& w = avi_writer;
  if (w.sink.write != nullptr) {
    // A destination that already failed may fail its close too; the code is already set then.
    if (!w.sink.close(w.sink.context) && w.error == 0) w.error = RECORDER_ERROR_WRITE;
    w.sink = AviSink{};
  }
  free_writer();
}

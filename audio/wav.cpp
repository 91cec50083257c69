// RIFF/WAVE reading: the chunk walk (pad bytes after odd chunks, fmt extensions skipped), the
// format checks, and conversion to mono 16-bit through one 512-byte buffer. Files are opened
// with dos_fopen (platform/pc.h); the frames go into a slot of audio/voice.h.
#include "audio/wav.h"

#include "audio/voice.h"
#include "platform/pc.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// A 32-bit DOS machine could never hold more: larger declarations are refused as no memory
// instead of reserving gigabytes for a file that cannot fill them.
constexpr uint32_t MAX_FRAMES = 1u << 25;

uint32_t le16(const uint8_t* p) { return uint32_t(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) { return le16(p) | (le16(p + 2) << 16); }

bool read_exact(FILE* f, void* dst, size_t n) { return std::fread(dst, 1, n, f) == n; }

// Skips a chunk's content and its pad byte.
// In 64 bits: a long is 32 bits in the WebAssembly build, where a skip past 2 GB cannot be
// expressed and fails as a read past the end of the file would.
bool skip(FILE* f, uint32_t size) {
  const int64_t offset = int64_t(size) + int64_t(size & 1);
  if (offset > int64_t(LONG_MAX)) return false;
  return std::fseek(f, long(offset), SEEK_CUR) == 0;
}

int fail(FILE* f, int code) {
  std::fclose(f);
  return code;
}

}  // namespace

int wav_load(const char* name) {
  int slot = -1;
  for (int i = 0; i < SAMPLE_SLOTS; ++i) {
    if (!mixer.slots[i].data) {
      slot = i;
      break;
    }
  }
  if (slot < 0) return -5;
  FILE* f = dos_fopen(name, "rb");
  if (!f) return -1;

  uint8_t header[12];
  if (!read_exact(f, header, 12) || std::memcmp(header, "RIFF", 4) != 0 ||
      std::memcmp(header + 8, "WAVE", 4) != 0)
    return fail(f, -3);

  uint32_t channels = 1, bits = 8, rate = uint32_t(mixer.mix_rate), format = 0;
  bool have_fmt = false, have_data = false;
  uint32_t data_size = 0;
  long data_pos = 0;
  uint8_t chunk[8];
  while (read_exact(f, chunk, 8)) {
    uint32_t size = le32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      uint8_t fmt[16];
      // A shorter fmt chunk would take its fields from whatever follows it.
      if (size < 16 || !read_exact(f, fmt, 16)) return fail(f, -3);
      format = le16(fmt);
      channels = le16(fmt + 2);
      rate = le32(fmt + 4);
      bits = le16(fmt + 14);
      if (!skip(f, size - 16)) return fail(f, -3);
      have_fmt = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data_size = size;
      data_pos = std::ftell(f);
      have_data = true;
      break;
    } else if (!skip(f, size)) {
      break;
    }
  }
  if (!have_fmt || !have_data || format != 1 || (bits != 8 && bits != 16) || (channels != 1 && channels != 2))
    return fail(f, -3);
  if (rate == 0) rate = uint32_t(mixer.mix_rate);

  uint32_t frame_bytes = channels * bits / 8;
  uint32_t frames = data_size / frame_bytes;  // a trailing partial frame is dropped
  if (frames == 0) return fail(f, -3);
  if (frames > MAX_FRAMES) return fail(f, -4);
  int16_t* data = static_cast<int16_t*>(std::malloc(size_t(frames) * sizeof(int16_t)));
  if (!data) return fail(f, -4);

  bool positioned = std::fseek(f, data_pos, SEEK_SET) == 0;
  if (!positioned) std::memset(data, 0, size_t(frames) * sizeof(int16_t));
  uint8_t buffer[WAV_BLOCK_FRAMES * 4];
  for (uint32_t done = 0; positioned && done < frames;) {
    uint32_t block = frames - done < uint32_t(WAV_BLOCK_FRAMES) ? frames - done : uint32_t(WAV_BLOCK_FRAMES);
    size_t want = size_t(block) * frame_bytes;
    if (std::fread(buffer, 1, want, f) != want) {
      // The file ends early: the sample keeps its length and the rest is silence.
      std::memset(data + done, 0, size_t(frames - done) * sizeof(int16_t));
      break;
    }
    for (uint32_t i = 0; i < block; ++i) {
      const uint8_t* p = buffer + i * frame_bytes;
      int32_t left, right;
      if (bits == 16) {
        left = int16_t(le16(p));
        right = channels == 2 ? int16_t(le16(p + 2)) : left;
      } else {
        left = (int32_t(p[0]) - 128) * 256;
        right = channels == 2 ? (int32_t(p[1]) - 128) * 256 : left;
      }
      data[done + i] = int16_t(channels == 2 ? (left + right) / 2 : left);
    }
    done += block;
    if (mixer.load_callback) mixer.load_callback();
  }
  std::fclose(f);

  SampleSlot& s = mixer.slots[slot];
  uint32_t mix = uint32_t(mixer.mix_rate);
  uint32_t step = ((rate / mix) << 16) + (((rate % mix) << 16) / mix);
  s.length = frames;
  s.rate = int32_t(rate);
  s.bits = int32_t(bits);
  s.step = step == 0 ? 1 : step;
  s.data = data;  // last: the slot becomes visible to the mixer only now
  return slot;
}

// RIFF/WAVE PCM encoding of generated sounds.
#include "tools/gen_data/wav_writer.h"

#include "tools/gen_data/gen_common.h"

#include <cmath>
#include <cstring>

namespace {

// Low byte first, as RIFF requires; bits above the sixteenth are dropped by the casts.
void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFFu);
  put16(out, v >> 16);
}

// Reads exactly four characters, so shorter names carry their padding space, as "fmt " does.
void put_id(std::vector<uint8_t>& out, const char* id) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(id[i]));
}

}  // namespace

std::vector<uint8_t> wav_encode(const GenSound& sound) {
  const uint32_t bytes_per_sample = static_cast<uint32_t>(sound.bits / 8);
  const uint32_t block = bytes_per_sample * static_cast<uint32_t>(sound.channels);
  const uint32_t data_size = static_cast<uint32_t>(sound.samples.size()) * bytes_per_sample;
  const uint32_t pad = data_size & 1u;

  std::vector<uint8_t> out;
  out.reserve(44 + data_size + pad);
  put_id(out, "RIFF");
  // Counts everything after this field, pad included: three mono 8-bit samples give 4 + 24 + (8 +
  // 3 + 1) = 40, in a 48-byte file.
  put32(out, 4 + (8 + 16) + (8 + data_size + pad));
  put_id(out, "WAVE");
  put_id(out, "fmt ");
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, static_cast<uint32_t>(sound.channels));
  put32(out, static_cast<uint32_t>(sound.rate));
  put32(out, static_cast<uint32_t>(sound.rate) * block);
  put16(out, block);
  put16(out, static_cast<uint32_t>(sound.bits));
  put_id(out, "data");
  // The chunk's own size leaves the pad byte out.
  put32(out, data_size);

  GenRandom dither = gen_random(0x5EED0008u);
  for (double s : sound.samples) {
    double v = s * 32767.0;
    if (sound.bits == 16) {
      long q = std::lround(v);
      // Clamping keeps samples beyond full scale from wrapping to the opposite sign in the cast.
      q = q < -32768 ? -32768 : (q > 32767 ? 32767 : q);
      put16(out, static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(q))));
    } else {
      // Triangular dither of one 8-bit step keeps quiet tails smooth;
      // true silence stays silent rather than hissing.
      double d = (gen_uniform(dither) - gen_uniform(dither)) * 256.0;
      // Both random draws have already been taken, so silent samples still advance the dither
      // sequence.
      if (s == 0.0) d = 0.0;
      // 8-bit WAVE is unsigned with silence at 128; undithered, 1.0 rounds to 128 + 128 = 256 and
      // is clamped to 255.
      long q = std::lround((v + d) / 256.0) + 128;
      q = q < 0 ? 0 : (q > 255 ? 255 : q);
      out.push_back(static_cast<uint8_t>(q));
    }
  }
  if (pad) out.push_back(0);
  return out;
}

// The WAV builder: a fmt chunk from the shape, a data chunk from the bytes, in the order and
// with the extras the shape asks for, inside one RIFF chunk.
#include "support/wav_file.h"

#include <algorithm>

#include "support/temp_files.h"

namespace {

void put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
  put16(v, x & 0xFFFF);
  put16(v, x >> 16);
}
void put_tag(std::vector<uint8_t>& v, const char* tag) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(tag[i]));
}

// A chunk: its tag, its size (the claimed one, which a test may make a lie), its body and the
// pad byte that keeps the next chunk on an even offset.
void put_chunk(std::vector<uint8_t>& v, const char* tag, uint32_t size, const std::vector<uint8_t>& body) {
  put_tag(v, tag);
  put32(v, size);
  v.insert(v.end(), body.begin(), body.end());
  if (body.size() & 1) v.push_back(0);
}

}  // namespace

std::vector<uint8_t> wav_bytes(const WavShape& shape, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> fmt;
  put16(fmt, shape.format);
  put16(fmt, shape.channels);
  put32(fmt, shape.rate);
  put32(fmt, shape.rate * shape.channels * shape.bits / 8);
  put16(fmt, shape.channels * shape.bits / 8);
  put16(fmt, shape.bits);
  fmt.resize(std::max<size_t>(fmt.size(), shape.fmt_size), 0);
  uint32_t data_size = shape.declared_data >= 0 ? uint32_t(shape.declared_data) : uint32_t(data.size());

  std::vector<uint8_t> body;
  put_tag(body, "WAVE");
  if (shape.odd_list_first) {
    // A pad byte other than zero: a walk that reads it as the next tag goes astray.
    put_chunk(body, "LIST", 3, {'a', 'b', 'c'});
    body.back() = 0x7F;
  }
  if (shape.data_before_fmt) put_chunk(body, "data", data_size, data);
  put_chunk(body, "fmt ", shape.fmt_size, fmt);
  if (!shape.data_before_fmt) put_chunk(body, "data", data_size, data);

  std::vector<uint8_t> file;
  put_tag(file, "RIFF");
  put32(file, uint32_t(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

std::vector<uint8_t> pcm16(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> bytes;
  bytes.reserve(samples.size() * 2);
  for (int16_t s : samples) put16(bytes, uint16_t(s));
  return bytes;
}

bool write_wav(const std::string& path, const WavShape& shape, const std::vector<uint8_t>& data) {
  return write_bytes(path, wav_bytes(shape, data));
}

// The tests' S3M writer: lays out header, orders, parapointer tables, instrument headers,
// sample data and packed patterns on 16-byte boundaries, as the format requires.
#include "support/s3m_writer.h"

#include "support/temp_files.h"

#include <cstring>

// Turns an S3mModule, filled in by a test, into the bytes of a playable file. The sample builders
// and add() prepare the module; s3m_build then appends block after block to one growing vector.
// Pointer tables are reserved as zeros first, and each entry is patched once its block's position
// is known, so a block must be aligned before its position is taken. s3m_write passes the result
// on to the scratch folder.
S3mModule::S3mModule() {
  for (int c = 0; c < 32; c++) channels[c] = c < 16 ? (uint8_t)c : 255;
}

void S3mModule::add(int pattern, int row, const S3mCell& cell) {
  // Both vectors grow together, so index i in one matches index i in the other; adding to pattern
  // 2 first leaves patterns 0 and 1 empty.
  while ((int)patterns.size() <= pattern) {
    patterns.emplace_back();
    rows.emplace_back();
  }
  patterns[pattern].push_back(cell);
  rows[pattern].push_back(row);
}

uint8_t s3m_note(int semitone, int octave) { return (uint8_t)((octave << 4) | semitone); }

S3mSample s3m_square(uint32_t length, uint32_t period, bool loop) {
  S3mSample s;
  // The two levels lie 0x60 either side of the unsigned midpoint 0x80. An odd period has the
  // longer low part: 5 gives 2 high, 3 low.
  for (uint32_t i = 0; i < length; i++) s.data.push_back((i % period) < period / 2 ? 0xE0 : 0x20);
  s.loop = loop;
  s.loop_end = loop ? length : 0;
  return s;
}

S3mSample s3m_constant(uint32_t length, uint8_t value, bool loop) {
  S3mSample s;
  s.data.assign(length, value);
  s.loop = loop;
  s.loop_end = loop ? length : 0;
  return s;
}

// Overwrites two bytes that must already exist, low byte first; higher bits of v are dropped.
static void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = (uint8_t)v;
  b[at + 1] = (uint8_t)(v >> 8);
}
static void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}
static void align16(std::vector<uint8_t>& b) {
  while (b.size() % 16) b.push_back(0);
}

std::vector<uint8_t> s3m_build(const S3mModule& m) {
  int patterns = (int)m.patterns.size() > m.pattern_count ? (int)m.patterns.size() : m.pattern_count;
  int samples = (int)m.samples.size();
  std::vector<uint8_t> b(96, 0);
  std::memcpy(b.data(), "test module", 11);
  b[28] = 0x1A;
  b[29] = 16;
  put16(b, 32, (uint32_t)m.orders.size());
  put16(b, 34, (uint32_t)samples);
  put16(b, 36, (uint32_t)patterns);
  put16(b, 38, m.flags);
  put16(b, 40, m.version);
  put16(b, 42, m.sample_format);
  std::memcpy(&b[44], "SCRM", 4);
  b[48] = m.global_volume;
  b[49] = m.speed;
  b[50] = m.tempo;
  b[51] = m.master_volume;
  std::memcpy(&b[64], m.channels, 32);
  for (uint8_t o : m.orders) b.push_back(o);
  size_t ins_table = b.size();
  b.resize(b.size() + 2 * samples + 2 * patterns, 0);
  size_t pat_table = ins_table + 2 * samples;
  align16(b);

  std::vector<size_t> headers;
  for (int i = 0; i < samples; i++) {
    const S3mSample& s = m.samples[i];
    align16(b);
    // Pointers count 16-byte units, exact only after align16: offset 112 is stored as 7.
    put16(b, ins_table + 2 * i, (uint32_t)(b.size() / 16));
    headers.push_back(b.size());
    size_t h = b.size();
    b.resize(h + 80, 0);
    int bytes = (s.sixteen_bit ? 2 : 1) * (s.stereo ? 2 : 1);
    // Length counts frames, not bytes: 4096 bytes of 16-bit stereo give 1024.
    uint32_t length = s.length ? s.length : (uint32_t)(s.data.size() / bytes);
    b[h] = s.type;
    put32(b, h + 16, length);
    put32(b, h + 20, s.loop_begin);
    put32(b, h + 24, s.loop_end);
    b[h + 28] = s.volume;
    b[h + 30] = s.packing;
    b[h + 31] = (uint8_t)((s.loop ? 1 : 0) | (s.stereo ? 2 : 0) | (s.sixteen_bit ? 4 : 0));
    put32(b, h + 32, s.rate);
    std::memcpy(&b[h + 76], "SCRS", 4);
  }
  for (int i = 0; i < samples; i++) {
    align16(b);
    size_t para = b.size() / 16;
    // A 24-bit pointer with its top byte first: 0x12345 is stored as 01 45 23.
    b[headers[i] + 13] = (uint8_t)(para >> 16);
    put16(b, headers[i] + 14, (uint32_t)(para & 0xFFFF));
    for (uint8_t v : m.samples[i].data) b.push_back(v);
  }
  for (int p = 0; p < patterns; p++) {
    align16(b);
    put16(b, pat_table + 2 * p, (uint32_t)(b.size() / 16));
    std::vector<uint8_t> packed;
    for (int row = 0; row < 64; row++) {
      if (p < (int)m.patterns.size()) {
        for (size_t i = 0; i < m.patterns[p].size(); i++) {
          // Rescanning every cell for each row lets cells be added in any row order; those sharing
          // a row keep the order of their add() calls.
          if (m.rows[p][i] != row) continue;
          const S3mCell& c = m.patterns[p][i];
          uint8_t what = (uint8_t)(c.channel & 31);
          // Note and instrument share one flag, so either brings both bytes. A lone D04 on channel
          // 0 packs as 80 04 04.
          if (c.note != 255 || c.instrument != 0) what |= 32;
          if (c.volume >= 0) what |= 64;
          if (c.command) what |= 128;
          packed.push_back(what);
          if (what & 32) packed.push_back(c.note), packed.push_back(c.instrument);
          if (what & 64) packed.push_back((uint8_t)c.volume);
          if (what & 128) packed.push_back((uint8_t)(c.command - 'A' + 1)), packed.push_back(c.info);
        }
      }
      // Zero ends a row, even an empty one, so a pattern without cells packs to 64 zeros and a
      // count of 66.
      packed.push_back(0);
    }
    size_t at = b.size();
    b.resize(at + 2, 0);
    put16(b, at, (uint32_t)packed.size() + 2);  // the count includes its own two bytes
    for (uint8_t v : packed) b.push_back(v);
  }
  align16(b);
  return b;
}

std::string s3m_write_bytes(const std::vector<uint8_t>& bytes, const std::string& name) {
  return test_temp_file(name, bytes);
}

// The name is used as given, with no extension added; reusing one within a process replaces the
// earlier file.
std::string s3m_write(const S3mModule& m, const std::string& name) {
  return s3m_write_bytes(s3m_build(m), name);
}

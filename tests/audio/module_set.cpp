// The module player's own tracker modules (see module_set.h). Each song is written out cell by
// cell; notes are octave << 4 | semitone, and instrument numbers count from 1.
#include "tests/audio/module_set.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace {

constexpr uint16_t CLASSIC = 0x1320;   // Scream Tracker 3.20
constexpr uint16_t EXTENDED = 0x4050;  // a later tracker: extended mode
constexpr uint8_t CUT = 254;
constexpr uint8_t STEREO_MASTER = 0x80 | 48;  // stereo header, master volume 48

uint8_t note(int semitone, int octave) { return s3m_note(semitone, octave); }

S3mCell at(int channel, uint8_t n, uint8_t instrument, int volume = -1, char command = 0, uint8_t info = 0) {
  S3mCell c;
  c.channel = channel;
  c.note = n;
  c.instrument = instrument;
  c.volume = volume;
  c.command = command;
  c.info = info;
  return c;
}

S3mCell fx(int channel, char command, uint8_t info) { return at(channel, 255, 0, -1, command, info); }

// A looped square wave of `period` samples (C-4 at 8363 Hz plays 8363 / period Hz).
S3mSample square(uint32_t period, uint8_t volume = 64) {
  S3mSample s = s3m_square(period * 64, period, true);
  s.volume = volume;
  return s;
}

// A looped rising ramp of `period` samples.
S3mSample ramp(uint32_t period, uint8_t volume = 64) {
  S3mSample s;
  for (uint32_t i = 0; i < period * 32; i++) s.data.push_back(uint8_t(32 + (i % period) * 192 / period));
  s.loop = true;
  s.loop_end = period * 32;
  s.volume = volume;
  return s;
}

// A one-shot square wave that dies away over `length` samples.
S3mSample hit(uint32_t length, uint32_t period, uint8_t volume = 64) {
  S3mSample s;
  for (uint32_t i = 0; i < length; i++) {
    int amplitude = int(100 * (length - i) / length);
    s.data.push_back(uint8_t(128 + ((i % period) < period / 2 ? amplitude : -amplitude)));
  }
  s.volume = volume;
  return s;
}

S3mModule song(uint16_t version, std::vector<S3mSample> samples, std::vector<uint8_t> orders) {
  S3mModule m;
  m.version = version;
  m.master_volume = STEREO_MASTER;
  m.samples = std::move(samples);
  m.orders = std::move(orders);
  return m;
}

// Four channels over two patterns: notes with default and column volumes, speed A, tempo T,
// and an order list played to its end marker.
OwnModule notes_speed_tempo() {
  S3mModule m = song(CLASSIC, {square(32, 48), ramp(48, 40), hit(6000, 20, 56)}, {0, 1, 255});
  const int melody[] = {0, 4, 7, 12, 7, 4, 2, 5, 9, 5, 2, 0, 4, 7, 11, 7};
  for (int r = 0; r < 64; r += 4) m.add(0, r, at(0, note(melody[r / 4] % 12, 4 + melody[r / 4] / 12), 1));
  for (int r = 0; r < 64; r += 8) m.add(0, r, at(1, note(r / 8 % 2 ? 7 : 0, 3), 2));
  for (int r = 2; r < 64; r += 8) m.add(0, r, at(2, note(0, 5), 3, 20 + r / 2));
  m.add(0, 32, fx(3, 'A', 3));
  for (int r = 0; r < 32; r += 2) m.add(1, r, at(0, note((r / 2 * 5) % 12, 4), 1, 24 + r));
  for (int r = 0; r < 32; r += 8) m.add(1, r, at(1, note(5, 3), 2));
  m.add(1, 0, fx(3, 'A', 6));
  m.add(1, 0, fx(2, 'T', 0x60));
  m.add(1, 16, fx(2, 'T', 0xA0));
  m.add(1, 31, fx(3, 'C', 0));
  return {"classic_notes_speed_tempo",
          "notes on four channels, default and column volumes, A, T, the order list's end", MODULE_WRAPS,
          false, m};
}

// Volume slides of every kind, their shared memory, V and a note cut.
OwnModule volume_slides() {
  S3mModule m = song(CLASSIC, {square(32), ramp(40, 48)}, {0, 255});
  m.add(0, 0, at(0, note(0, 4), 1, 64));
  m.add(0, 1, fx(0, 'D', 0x04));  // down 4 a later tick
  m.add(0, 5, fx(0, 'D', 0x00));  // memory
  m.add(0, 8, fx(0, 'D', 0x30));  // up 3
  // Fine slides over several rows, at levels where a step of one is a tenth of a decibel or
  // more and the players' roundings of small levels do not part.
  m.add(0, 12, at(0, 255, 0, 60));
  for (int r = 12; r < 17; r++) m.add(0, r, fx(0, 'D', 0xF4));                   // fine down
  for (int r = 17; r < 25; r++) m.add(0, r, fx(0, 'D', r == 17 ? 0x1F : 0x00));  // fine up, from memory
  m.add(0, 25, at(0, note(7, 4), 1, 48));
  m.add(0, 26, fx(3, 'A', 2));     // two ticks for the next row
  m.add(0, 26, fx(0, 'D', 0x0F));  // every tick down 15
  m.add(0, 27, fx(3, 'A', 6));
  m.add(0, 27, at(0, 255, 0, 16, 'D', 0xF0));  // every tick up 15
  m.add(0, 28, fx(0, 'V', 0x20));              // global volume half
  m.add(0, 28, at(1, note(0, 5), 2));
  m.add(0, 32, fx(0, 'V', 0x40));
  m.add(0, 36, at(1, CUT, 0));
  m.add(0, 40, at(1, note(4, 5), 2, 16));
  m.add(0, 41, fx(1, 'D', 0x20));
  m.add(0, 48, fx(0, 'C', 0));
  return {"classic_volume_slides",
          "D down, up, fine, every tick and from memory, the volume column, V, a note cut", MODULE_WRAPS,
          false, m};
}

// Portamento down and up (per tick, fine and extra fine), tone portamento with its memory, L.
OwnModule portamento() {
  S3mModule m = song(CLASSIC, {square(32)}, {0, 255});
  m.add(0, 0, at(0, note(0, 4), 1));
  m.add(0, 1, fx(0, 'E', 0x08));
  m.add(0, 4, fx(0, 'F', 0x10));
  for (int r = 5; r < 12; r++) m.add(0, r, fx(0, 'E', r < 8 ? 0xF3 : 0xE6));  // fine, extra fine: held after
  m.add(0, 12, at(0, note(0, 4), 1));
  m.add(0, 14, at(0, note(7, 4), 0, -1, 'G', 0x10));
  m.add(0, 15, fx(0, 'G', 0x00));
  m.add(0, 18, at(0, note(0, 4), 0, -1, 'G', 0x08));
  m.add(0, 19, fx(0, 'G', 0x00));
  m.add(0, 20, fx(0, 'G', 0x00));
  m.add(0, 22, at(0, note(5, 4), 0, -1, 'G', 0x20));
  m.add(0, 23, fx(0, 'L', 0x02));
  m.add(0, 24, fx(0, 'L', 0x00));
  m.add(0, 26, at(0, note(0, 5), 1, 64));
  m.add(0, 27, fx(0, 'F', 0x04));
  m.add(0, 30, fx(0, 'E', 0x00));
  m.add(0, 32, fx(0, 'C', 0));
  return {"classic_portamento", "E and F per tick, fine and extra fine, G toward a note with its memory, L",
          MODULE_WRAPS, true, m};
}

// Vibrato H and fine vibrato U in three waveforms, K.
OwnModule vibrato() {
  S3mModule m = song(CLASSIC, {square(24)}, {0, 255});
  m.add(0, 0, at(0, note(0, 4), 1));
  m.add(0, 1, fx(0, 'H', 0x48));
  m.add(0, 2, fx(0, 'H', 0x00));
  m.add(0, 3, fx(0, 'H', 0x00));
  m.add(0, 4, fx(0, 'H', 0x2C));
  m.add(0, 5, fx(0, 'H', 0x00));
  m.add(0, 6, fx(0, 'S', 0x31));  // ramp
  m.add(0, 7, fx(0, 'H', 0x48));
  m.add(0, 8, fx(0, 'H', 0x00));
  m.add(0, 9, fx(0, 'S', 0x32));  // square
  m.add(0, 10, fx(0, 'H', 0x66));
  m.add(0, 11, fx(0, 'H', 0x00));
  m.add(0, 12, fx(0, 'S', 0x30));
  m.add(0, 12, at(0, note(7, 4), 1));
  m.add(0, 13, fx(0, 'U', 0x8F));
  m.add(0, 14, fx(0, 'U', 0x00));
  m.add(0, 15, fx(0, 'U', 0x00));
  m.add(0, 16, fx(0, 'K', 0x02));
  m.add(0, 17, fx(0, 'K', 0x00));
  m.add(0, 18, at(0, note(0, 4), 1, 64));
  m.add(0, 20, fx(0, 'C', 0));
  return {"classic_vibrato", "H and U in sine, ramp and square waveforms (S3x), their memories, K",
          MODULE_WRAPS, true, m};
}

// Tremolo R in three waveforms and tremor I.
OwnModule tremolo_tremor() {
  S3mModule m = song(CLASSIC, {square(32), ramp(40)}, {0, 255});
  m.add(0, 0, at(0, note(0, 4), 1, 40));
  m.add(0, 1, fx(0, 'R', 0x44));
  m.add(0, 2, fx(0, 'R', 0x00));
  m.add(0, 3, fx(0, 'R', 0x00));
  m.add(0, 4, fx(0, 'S', 0x41));
  m.add(0, 5, fx(0, 'R', 0x64));
  m.add(0, 6, fx(0, 'R', 0x00));
  m.add(0, 7, fx(0, 'S', 0x42));
  m.add(0, 8, fx(0, 'R', 0x34));
  m.add(0, 9, fx(0, 'R', 0x00));
  m.add(0, 12, at(1, note(0, 5), 2));
  m.add(0, 12, fx(0, 'I', 0x21));
  m.add(0, 13, fx(0, 'I', 0x00));
  m.add(0, 16, at(0, CUT, 0));
  m.add(0, 16, at(2, note(7, 4), 1, 48, 'I', 0x13));
  m.add(0, 17, fx(2, 'I', 0x00));
  m.add(0, 20, fx(0, 'C', 0));
  return {"classic_tremolo_tremor",
          "R in sine, ramp and square waveforms (S4x), I on and off, from its memory", MODULE_WRAPS, false,
          m};
}

// Arpeggio J over a held note and from its memory.
OwnModule arpeggio() {
  S3mModule m = song(CLASSIC, {square(32)}, {0, 255});
  m.add(0, 0, at(0, note(0, 4), 1, -1, 'J', 0x47));
  m.add(0, 1, fx(0, 'J', 0x00));
  m.add(0, 2, fx(0, 'J', 0x37));
  m.add(0, 3, fx(0, 'J', 0x00));
  m.add(0, 4, at(0, note(9, 3), 1, -1, 'J', 0xC0));
  m.add(0, 5, fx(0, 'J', 0x0C));
  m.add(0, 6, fx(0, 'J', 0x00));
  m.add(0, 8, fx(0, 'C', 0));
  m.speed = 9;
  return {"classic_arpeggio", "J with both nibbles, one nibble and from its memory", MODULE_WRAPS, true, m};
}

// Retrigger Q with each of its sixteen volume codes, from volumes the codes change in whole
// steps (code 6's ten sixteenths only twice from 64; nothing reaches 0 by halving).
OwnModule retrigger() {
  S3mModule m = song(CLASSIC, {hit(5000, 16, 40)}, {0, 255});
  m.speed = 4;
  struct Retrigger {
    int volume;
    bool again;  // the next row retriggers from the memory
  };
  const Retrigger codes[16] = {{40, true},  {40, true},  {40, true},  {40, true}, {48, false}, {48, false},
                               {64, false}, {64, false}, {40, true},  {20, true}, {20, true},  {20, true},
                               {20, false}, {16, false}, {16, false}, {8, false}};
  for (int code = 0; code < 16; code++) {
    m.add(0, 3 * code, at(0, note(0, 5), 1, codes[code].volume, 'Q', uint8_t(code << 4 | 2)));
    if (codes[code].again) m.add(0, 3 * code + 1, fx(0, 'Q', 0x00));
  }
  m.add(0, 48, fx(0, 'C', 0));
  return {"classic_retrigger", "Q every other tick with each of the volume codes 0 to F, from its memory",
          MODULE_WRAPS, true, m};
}

// Sample offsets O, note cut SC and note delay SD.
OwnModule offset_cut_delay() {
  S3mModule m = song(CLASSIC, {hit(8000, 20), square(32, 48)}, {0, 255});
  m.add(0, 0, at(0, note(0, 4), 1));
  m.add(0, 4, at(0, note(0, 4), 1, -1, 'O', 0x10));
  m.add(0, 8, at(0, note(0, 4), 1, -1, 'O', 0x00));  // memory
  m.add(0, 12, at(0, note(0, 4), 1, -1, 'O', 0x18));
  m.add(0, 16, at(1, note(0, 5), 2, -1, 'S', 0xC3));
  m.add(0, 18, at(1, note(4, 5), 2, -1, 'S', 0xC1));
  m.add(0, 20, at(1, note(7, 5), 2, -1, 'S', 0xD3));
  m.add(0, 22, at(1, note(0, 5), 2, 32, 'S', 0xD5));
  m.add(0, 24, at(0, note(2, 4), 1, -1, 'S', 0xD2));
  m.add(0, 24, at(1, note(0, 4), 2));
  m.add(0, 28, fx(1, 'S', 0xC2));
  m.add(0, 32, fx(0, 'C', 0));
  return {"classic_offset_cut_delay", "O within the sample and from its memory, SC note cuts, SD note delays",
          MODULE_WRAPS, false, m};
}

// Pattern loops SB (rows 16 to 31 three times, and a short loop twice) and pattern delays SE.
OwnModule loops_and_delays() {
  S3mModule m = song(CLASSIC, {square(32, 40), hit(3000, 24)}, {0, 255});
  for (int r = 0; r < 48; r += 2) m.add(0, r, at(0, note(r % 12, 4), 1));
  for (int r = 1; r < 48; r += 4) m.add(0, r, at(1, note(0, 5), 2));
  m.add(0, 8, fx(2, 'S', 0xE2));
  m.add(0, 16, fx(3, 'S', 0xB0));
  m.add(0, 31, fx(3, 'S', 0xB2));
  m.add(0, 36, fx(3, 'S', 0xB0));
  m.add(0, 39, fx(3, 'S', 0xB1));
  m.add(0, 40, fx(2, 'S', 0xE1));
  m.add(0, 48, fx(3, 'C', 0));
  m.speed = 3;
  return {"classic_loops_and_delays",
          "SB loops of rows 16 to 31 three times and 36 to 39 twice, SE row delays", MODULE_WRAPS, false, m};
}

// An order list with skip markers, pattern breaks to a row, jumps forward and back, B with C.
OwnModule breaks_and_jumps() {
  S3mModule m = song(CLASSIC, {square(32, 48), hit(3000, 20)}, {0, 254, 1, 2, 254, 3, 4, 255});
  m.speed = 3;
  for (int p = 0; p < 5; p++)
    for (int r = 0; r < 64; r += 4) m.add(p, r, at(0, note((p * 2 + r / 4) % 12, 4), 1));
  for (int p = 0; p < 5; p++) m.add(p, 0, at(1, note(0, 5), 2));
  m.add(0, 8, fx(2, 'C', 0x16));   // to order 2 (pattern 1), row 16
  m.add(1, 24, fx(2, 'C', 0x00));  // to pattern 2, row 0
  m.add(2, 12, fx(2, 'B', 5));     // forward to order 5 (pattern 3)
  m.add(3, 20, fx(2, 'B', 6));     // with a break: order 6, row 8
  m.add(3, 20, fx(3, 'C', 0x08));
  m.add(4, 28, fx(2, 'C', 0x00));  // past the last order: the end marker wraps the song
  return {"classic_breaks_and_jumps",
          "skip markers, C to a row, B forward, B with C, a break into the end marker", MODULE_WRAPS, false,
          m};
}

// Finetune S2x, and instruments whose middle-C rates differ.
OwnModule finetune() {
  S3mSample fast = square(32);
  fast.rate = 11025;
  S3mModule m = song(CLASSIC, {square(32), fast}, {0, 255});
  m.speed = 4;
  m.add(0, 0, at(0, note(0, 4), 1));
  for (int tune = 0; tune < 16; tune++) m.add(0, 2 * tune + 1, fx(0, 'S', uint8_t(0x20 | (tune * 7 % 16))));
  m.add(0, 32, at(0, note(0, 4), 2));
  m.add(0, 34, at(0, note(9, 4), 2));
  m.add(0, 36, fx(0, 'C', 0));
  return {"classic_finetune", "each S2x finetune on a held note, an instrument at another middle-C rate",
          MODULE_WRAPS, true, m};
}

// Signed, 16-bit and stereo sample data, loops that start inside the sample, one-shot ends.
OwnModule sample_formats() {
  S3mModule m = song(CLASSIC, {}, {0, 255});
  m.sample_format = 1;  // signed
  S3mSample signed8;
  for (int i = 0; i < 2048; i++) signed8.data.push_back(uint8_t(int8_t((i % 32) < 16 ? 90 : -90)));
  signed8.loop = true;
  signed8.loop_begin = 512;
  signed8.loop_end = 2048;
  S3mSample wide;  // 16-bit, a rising ramp
  wide.sixteen_bit = true;
  for (int i = 0; i < 1024; i++) {
    int16_t v = int16_t((i % 40) * 1500 - 30000);
    wide.data.push_back(uint8_t(v & 0xFF));
    wide.data.push_back(uint8_t(uint16_t(v) >> 8));
  }
  wide.loop = true;
  wide.loop_end = 1024;
  // One-shot samples die away over their last quarter: an end at full level is drawn out by
  // the reference player's own smoothing, which is no rule of playback.
  auto fade = [](int i, int length) { return i < length * 3 / 4 ? 1.0 : double(length - i) / (length / 4); };
  S3mSample pair;  // stereo: a square on the left, a slower one at half level on the right
  pair.stereo = true;
  for (int i = 0; i < 4096; i++)
    pair.data.push_back(uint8_t(int8_t(((i % 24) < 12 ? 100 : -100) * fade(i, 4096))));
  for (int i = 0; i < 4096; i++)
    pair.data.push_back(uint8_t(int8_t(((i % 48) < 24 ? 50 : -50) * fade(i, 4096))));
  S3mSample once;  // one-shot, ends in the middle of a row
  for (int i = 0; i < 3000; i++)
    once.data.push_back(uint8_t(int8_t(((i % 20) < 10 ? 80 : -80) * fade(i, 3000))));
  m.samples = {signed8, wide, pair, once};
  m.add(0, 0, at(0, note(0, 4), 1));
  m.add(0, 8, at(0, note(0, 4), 2));
  m.add(0, 16, at(0, note(0, 4), 3));
  m.add(0, 24, at(0, note(0, 4), 4));
  m.add(0, 28, at(0, note(7, 4), 4));
  m.add(0, 32, fx(0, 'C', 0));
  return {"classic_sample_formats",
          "signed 8-bit, 16-bit and stereo data, a loop inside the sample, one-shot ends", MODULE_WRAPS, true,
          m};
}

// Volume slides on the first tick too (the header's flag).
OwnModule first_tick_slides() {
  S3mModule m = song(CLASSIC, {square(32)}, {0, 255});
  m.flags = 64;
  // Small steps: the reference player spreads each tick's step of a slide that also acts on
  // the first tick over the next one.
  m.add(0, 0, at(0, note(0, 4), 1, 64, 'D', 0x02));
  m.add(0, 1, fx(0, 'D', 0x00));
  m.add(0, 2, fx(0, 'D', 0x00));
  m.add(0, 4, fx(0, 'D', 0x20));
  m.add(0, 5, fx(0, 'D', 0x00));
  m.add(0, 8, at(0, note(7, 4), 1, 40, 'D', 0x10));
  m.add(0, 9, fx(0, 'D', 0x00));
  m.add(0, 10, fx(0, 'D', 0x00));
  m.add(0, 12, fx(0, 'D', 0x03));
  m.add(0, 16, fx(0, 'C', 0));
  return {"classic_first_tick_slides", "D on every tick of the row, the first included (header flag 64)",
          MODULE_WRAPS, true, m};
}

// Extended mode's volume commands: channel volume M and its slide N, global volume slide W.
OwnModule extended_volume() {
  S3mModule m = song(EXTENDED, {square(32), ramp(40)}, {0, 255});
  m.add(0, 0, at(0, note(0, 4), 1));
  m.add(0, 0, at(1, note(7, 4), 2, 40));
  m.add(0, 2, fx(0, 'M', 0x20));
  m.add(0, 4, fx(0, 'N', 0x20));
  m.add(0, 5, fx(0, 'N', 0x00));
  m.add(0, 8, fx(0, 'N', 0x04));
  m.add(0, 10, fx(0, 'N', 0xF8));
  m.add(0, 11, fx(0, 'N', 0x8F));
  m.add(0, 12, fx(1, 'M', 0x10));
  m.add(0, 14, fx(1, 'N', 0x10));
  m.add(0, 16, fx(1, 'N', 0x3F));
  m.add(0, 18, fx(1, 'N', 0x00));
  m.add(0, 20, fx(0, 'D', 0x04));
  m.add(0, 21, fx(0, 'K', 0x00));  // K takes D's memory in extended mode
  m.add(0, 24, fx(0, 'C', 0));
  return {"extended_volume",
          "M channel volume, N slides per tick and fine with their memory, D/K shared memory", MODULE_WRAPS,
          false, m};
}

// Extended mode's tempo slides T0x and T1x and their memory.
OwnModule extended_tempo_slide() {
  S3mModule m = song(EXTENDED, {hit(2000, 16)}, {0, 255});
  for (int r = 0; r < 32; r++) m.add(0, r, at(0, note(r % 2 ? 7 : 0, 5), 1));
  m.add(0, 2, fx(1, 'T', 0x14));
  m.add(0, 3, fx(1, 'T', 0x00));
  m.add(0, 8, fx(1, 'T', 0x08));
  m.add(0, 9, fx(1, 'T', 0x00));
  m.add(0, 10, fx(1, 'T', 0x00));
  m.add(0, 16, fx(1, 'T', 0x7D));
  m.add(0, 32, fx(1, 'C', 0));
  return {"extended_tempo_slide", "T1x and T0x tempo slides and their memory, T setting the tempo",
          MODULE_WRAPS, false, m};
}

// Extended mode's pitch: its finer portamento, the E/F/G shared memory, vibrato and arpeggio.
OwnModule extended_pitch() {
  S3mModule m = song(EXTENDED, {square(32)}, {0, 255});
  m.add(0, 0, at(0, note(0, 4), 1));
  m.add(0, 1, fx(0, 'E', 0x06));
  m.add(0, 3, fx(0, 'F', 0x00));  // E/F/G memory
  m.add(0, 5, fx(0, 'F', 0xF4));
  m.add(0, 6, fx(0, 'E', 0xE8));
  m.add(0, 8, at(0, note(7, 4), 0, -1, 'G', 0x0C));
  m.add(0, 9, fx(0, 'G', 0x00));
  m.add(0, 12, fx(0, 'L', 0x00));
  m.add(0, 14, at(0, note(0, 4), 1, -1, 'J', 0x37));
  m.add(0, 15, fx(0, 'J', 0x00));
  m.add(0, 16, fx(0, 'J', 0xC5));
  m.add(0, 18, fx(0, 'C', 0));
  return {"extended_pitch", "E, F, G and L in extended mode's finer periods with their shared memory, J",
          MODULE_WRAPS, true, m};
}

// Extended mode's vibrato H and fine vibrato U, and their waveforms.
OwnModule extended_vibrato() {
  S3mModule m = song(EXTENDED, {square(24)}, {0, 255});
  m.add(0, 0, at(0, note(0, 4), 1, -1, 'H', 0x46));
  m.add(0, 1, fx(0, 'H', 0x00));
  m.add(0, 2, fx(0, 'H', 0x00));
  m.add(0, 3, fx(0, 'S', 0x32));
  m.add(0, 4, fx(0, 'H', 0x38));
  m.add(0, 5, fx(0, 'H', 0x00));
  m.add(0, 6, at(0, note(7, 4), 1, -1, 'U', 0x6F));
  m.add(0, 7, fx(0, 'U', 0x00));
  m.add(0, 8, fx(0, 'U', 0x00));
  m.add(0, 10, fx(0, 'C', 0));
  OwnModule o = {"extended_vibrato", "H and U in extended mode, sine and square waveforms, their memory",
                 MODULE_WRAPS, true, m};
  o.differs = "openmpt123 moves an extended-mode vibrato's position one tick later";
  return o;
}

// Extended mode's pattern loops: each pattern channel keeps its own loop row and count.
OwnModule extended_loops() {
  S3mModule m = song(EXTENDED, {square(32, 40), hit(3000, 24)}, {0, 1, 255});
  m.speed = 3;
  for (int p = 0; p < 2; p++) {
    for (int r = 0; r < 32; r += 2) m.add(p, r, at(0, note((r + p * 5) % 12, 4), 1));
    for (int r = 1; r < 32; r += 4) m.add(p, r, at(1, note(0, 5), 2));
  }
  m.add(0, 4, fx(4, 'S', 0xB0));
  m.add(0, 11, fx(4, 'S', 0xB1));
  m.add(0, 15, fx(4, 'S', 0xB1));  // the loop that ended leaves its row at 12
  m.add(0, 16, fx(5, 'S', 0xB0));
  m.add(0, 19, fx(5, 'S', 0xB2));
  m.add(0, 24, fx(4, 'C', 0));
  m.add(1, 0, fx(6, 'S', 0xB0));
  m.add(1, 7, fx(6, 'S', 0xB1));
  m.add(1, 16, fx(4, 'C', 0));
  return {"extended_loops", "SB loops kept per pattern channel, a loop from where the last one ended",
          MODULE_WRAPS, false, m};
}

// A one-shot whose period lengthens along the sample, so that its pitch tells which way it
// plays.
S3mSample glide(uint32_t length) {
  S3mSample s;
  for (uint32_t i = 0; i < length; i++) {
    uint32_t period = 20 + i / 400;
    int amplitude = int(90 * (length - i) / length);
    s.data.push_back(uint8_t(128 + ((i % period) < period / 2 ? amplitude : -amplitude)));
  }
  return s;
}

// Extended mode's reverse playback: S9F on a note and while one plays, S9E forward again.
OwnModule extended_reverse() {
  S3mModule m = song(EXTENDED, {glide(8000)}, {0, 255});
  m.add(0, 0, at(0, note(0, 4), 1));
  m.add(0, 4, at(0, note(0, 4), 1, -1, 'S', 0x9F));
  m.add(0, 8, at(0, note(0, 4), 1));
  m.add(0, 10, fx(0, 'S', 0x9F));
  m.add(0, 12, fx(0, 'S', 0x9E));
  m.add(0, 16, fx(0, 'C', 0));
  return {"extended_reverse", "S9F backward from a note's end and from where a note plays, S9E forward again",
          MODULE_WRAPS, true, m};
}

// Extended mode's retrigger countdown, note cut with its ramp, and offsets within and past a
// one-shot sample's end (which ends the note at once).
OwnModule extended_retrigger_cut_offset() {
  S3mModule m = song(EXTENDED, {hit(6000, 20), square(32)}, {0, 255});
  m.add(0, 0, at(0, note(0, 5), 1, -1, 'Q', 0x03));
  m.add(0, 1, fx(0, 'Q', 0x00));
  m.add(0, 2, fx(0, 'Q', 0x84));
  m.add(0, 4, at(0, note(0, 5), 1, 48, 'Q', 0xE3));
  m.add(0, 6, at(0, note(0, 5), 1, 64, 'Q', 0x62));
  m.add(0, 8, at(1, note(0, 4), 2, -1, 'S', 0xC3));
  m.add(0, 10, at(1, note(0, 4), 2, -1, 'O', 0x04));
  m.add(0, 11, fx(1, 'S', 0xC4));
  m.add(0, 12, at(0, note(0, 4), 1, -1, 'O', 0x10));
  m.add(0, 14, at(0, note(0, 4), 1, -1, 'O', 0x40));
  m.add(0, 16, fx(0, 'C', 0));
  return {"extended_retrigger_cut_offset",
          "Q's countdown, SC ending the note, O within and past a one-shot's end", MODULE_WRAPS, false, m};
}

// Extended mode's global volume slides W, per tick and fine.
OwnModule extended_global_volume() {
  S3mModule m = song(EXTENDED, {square(32)}, {0, 255});
  m.add(0, 0, at(0, note(0, 4), 1));
  m.add(0, 2, fx(1, 'W', 0x06));
  m.add(0, 3, fx(1, 'W', 0x00));
  m.add(0, 6, fx(1, 'W', 0x30));
  m.add(0, 8, fx(1, 'W', 0xF8));
  m.add(0, 9, fx(1, 'W', 0x4F));
  m.add(0, 12, fx(0, 'C', 0));
  OwnModule o = {"extended_global_volume", "W global volume slides per tick and fine, from its memory",
                 MODULE_WRAPS, true, m};
  o.differs = "openmpt123 slides the global volume twice as far per step";
  return o;
}

// Extended mode's resonant filter Z: cutoffs and resonances on and between notes.
OwnModule extended_filter() {
  S3mModule m = song(EXTENDED, {square(32)}, {0, 255});
  m.add(0, 0, at(0, note(0, 4), 1, -1, 'Z', 0x40));
  m.add(0, 2, fx(0, 'Z', 0x20));
  m.add(0, 4, fx(0, 'Z', 0x8F));
  m.add(0, 6, fx(0, 'Z', 0x10));
  m.add(0, 8, at(0, note(0, 4), 1, -1, 'Z', 0x80));
  m.add(0, 9, fx(0, 'Z', 0x7F));
  m.add(0, 10, at(0, note(0, 4), 1));
  m.add(0, 12, fx(0, 'C', 0));
  OwnModule o = {"extended_filter", "Z cutoffs and resonances, the filter on and off at notes", MODULE_WRAPS,
                 true, m};
  o.differs = "openmpt123 filters an S3M file's Z otherwise";
  return o;
}

}  // namespace

std::vector<OwnModule> own_modules() {
  return {notes_speed_tempo(),
          volume_slides(),
          portamento(),
          vibrato(),
          tremolo_tremor(),
          arpeggio(),
          retrigger(),
          offset_cut_delay(),
          loops_and_delays(),
          breaks_and_jumps(),
          finetune(),
          sample_formats(),
          first_tick_slides(),
          extended_volume(),
          extended_tempo_slide(),
          extended_pitch(),
          extended_vibrato(),
          extended_loops(),
          extended_reverse(),
          extended_retrigger_cut_offset(),
          extended_global_volume(),
          extended_filter()};
}

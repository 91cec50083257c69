// Tables and pitch arithmetic of the module player: the fixed tables of the tracker, the tables
// built from their formulas (fine periods, filter cutoffs and damping, vibrato sines), note
// periods in both modes, the whole-hertz quantizing of extended mode, period to resampling step,
// glissando rounding, waveforms and the resonant filter's coefficients.
#include <cmath>

#include "audio/module_internal.h"
#include "math/show_math.h"

const uint16_t MODULE_CLASSIC_PERIODS[12] = {1712, 1616, 1524, 1440, 1356, 1280,
                                             1208, 1140, 1076, 1016, 960,  907};
const uint16_t MODULE_FINETUNE[16] = {7895, 7941, 7985, 8046, 8107, 8169, 8232, 8280,
                                      8363, 8413, 8463, 8529, 8581, 8651, 8723, 8757};
const int8_t MODULE_RETRIG_ADD[16] = {0, -1, -2, -4, -8, -16, 0, 0, 0, 1, 2, 4, 8, 16, 0, 0};
const uint8_t MODULE_RETRIG_MULTIPLY[16] = {16, 16, 16, 16, 16, 16, 10, 8, 16, 16, 16, 16, 16, 16, 24, 32};

// Amiga clock x 4 (period 1712 at middle C = 8363 Hz); also the quantizing constant x 256.
static constexpr uint64_t PERIOD_CLOCK = 14317456;
static constexpr uint64_t QUANTIZE_CLOCK = 3665268736u;  // 14317456 * 256

static ModuleTables build_tables() {
  ModuleTables t{};
  const double pi = 3.14159265358979323846;
  for (int k = 0; k < 12; k++)
    t.fine[k] = (uint32_t)std::llround(1712.0 * 65536.0 * math_pow(2.0, -k / 12.0));
  for (int i = 0; i < 128; i++) {
    t.cutoff[i] = (int32_t)std::lround(1760.0 * math_pow(2.0, 0.25 + i / 24.0));
    t.damping[i] = (int32_t)std::lround(65536.0 * math_pow(10.0, -24.0 * i / 2560.0));
  }
  for (int i = 0; i < 64; i++) {
    t.sine_classic[i] = (int32_t)std::lround(127.0 * math_sin(2.0 * pi * i / 64.0));
    t.sine_extended[i] = (int32_t)std::lround(64.0 * math_sin(2.0 * pi * i / 64.0));
  }
  return t;
}

const ModuleTables& module_tables() {
  static const ModuleTables tables = build_tables();
  return tables;
}

uint32_t quantize_period(uint32_t period) {
  if (period == 0) return 0;
  uint64_t q = QUANTIZE_CLOCK / period;
  if (q == 0) return 0;
  return (uint32_t)((QUANTIZE_CLOCK + q / 2) / q);
}

uint32_t note_period(int note, int octave, uint32_t rate) {
  if (note > 11) note = 11;
  if (note < 0) note = 0;
  if (octave < 0 || octave > 10 || rate == 0) return 0;
  if (!module_song.extended) {
    uint64_t base = ((uint64_t)MODULE_CLASSIC_PERIODS[note] * 16) >> octave;
    return (uint32_t)((base * 8363 + rate / 2) / rate);
  }
  int s = octave + 4 < 8 ? octave + 4 : 8;
  uint64_t p = (((uint64_t)(module_tables().fine[note] >> s)) * 8363 / rate) >> (octave + 4 - s);
  if (p > 0xFFFFFFFFu) p = 0xFFFFFFFFu;
  uint32_t period = p == 0 ? 1 : (uint32_t)p;
  period = quantize_period(period);
  return period == 0 ? 1 : period;
}

uint32_t period_to_step(uint32_t period) {
  if (period == 0 || module_song.rate <= 0) return 0;
  int shift = module_song.extended ? 8 : 0;
  uint64_t frequency = ((PERIOD_CLOCK << shift) << 16) / period;  // 16 fractional bits
  uint64_t step = frequency / (uint64_t)module_song.rate;         // 16.16
  // A period of a few units asks for millions of samples per frame; keep the step in range.
  return step > 0x7FFFFFFFu ? 0x7FFFFFFFu : (uint32_t)step;
}

uint32_t glissando_period(uint32_t period, uint32_t rate) {
  uint32_t best = 0;
  for (int o = 0; o <= 10; o++) {
    for (int n = 0; n < 12; n++) {
      uint32_t p = note_period(n, o, rate);
      if (p != 0 && p <= period && p > best) best = p;
    }
  }
  return best != 0 ? best : period;
}

static uint32_t next_random() {
  module_song.random = module_song.random * 1664525u + 1013904223u;
  return module_song.random;
}

int module_wave(int waveform, int position) {
  int p = position & 63;
  const ModuleTables& t = module_tables();
  if (!module_song.extended) {
    switch (waveform & 3) {
      case 0:
        return t.sine_classic[p];
      case 1:
        return ((p & 32) ? 255 : 0) - 4 * p;
      case 2:
        return (p & 32) ? -127 : 127;
      default:
        return (int)(next_random() >> 24) - 128;
    }
  }
  switch (waveform & 3) {
    case 0:
      return t.sine_extended[p];
    case 1:
      return 64 - 2 * p;
    case 2:
      return (p & 32) ? 0 : 64;
    default:
      return (int)(next_random() >> 25) - 64;
  }
}

void module_filter_coefficients(ModuleChannel* ch) {
  const ModuleTables& t = module_tables();
  int64_t rate = module_song.rate > 0 ? module_song.rate : 11025;
  int64_t fc = t.cutoff[ch->cutoff & 127];
  if (fc > 8 * rate) fc = 8 * rate;
  int64_t d = t.damping[ch->resonance & 127];
  int64_t e = rate * 166886 / fc;  // 65536 * rate / (2 pi * cutoff in Hz)
  int64_t ee = e * e / 65536;
  int64_t de = d * e / 65536;
  int64_t den = d + de + ee;
  ch->fa = (int32_t)(4096 * 65536 / den);
  ch->fb = (int32_t)((2 * ee + d + de - 65536) * 4096 / den);
  ch->fc = (int32_t)(-(ee * 4096 / den));
}

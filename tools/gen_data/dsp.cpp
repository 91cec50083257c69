// Filters, envelopes and loop joins for the sound generator.
#include "tools/gen_data/dsp.h"

#include <cmath>

// Shapes sound sample by sample or over a whole buffer. A filter is first given its coefficients,
// then run once per sample in time order, with its history kept in the caller's struct; setting
// coefficients leaves that history alone. The envelopes depend on their arguments alone, while the
// loop join and peak scaling change the buffer in place.
void onepole_set(OnePole& f, double cutoff_hz, double rate) {
  // For example, 1000 Hz at a rate of 44100 gives a = 0.133, so each step closes about 13% of the
  // gap to the input.
  f.a = 1.0 - std::exp(-GEN_TAU * cutoff_hz / rate);
}

double onepole_run(OnePole& f, double x) {
  f.y += f.a * (x - f.y);
  return f.y;
}

namespace {

void biquad_store(Biquad& f, double b0, double b1, double b2, double a0, double a1, double a2) {
  // Dividing by a0 here lets biquad_run leave that term out.
  f.b0 = b0 / a0;
  f.b1 = b1 / a0;
  f.b2 = b2 / a0;
  f.a1 = a1 / a0;
  f.a2 = a2 / a0;
}

}  // namespace

void biquad_lowpass(Biquad& f, double hz, double q, double rate) {
  double w = GEN_TAU * hz / rate, c = std::cos(w), alpha = std::sin(w) / (2.0 * q);
  biquad_store(f, (1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

void biquad_highpass(Biquad& f, double hz, double q, double rate) {
  double w = GEN_TAU * hz / rate, c = std::cos(w), alpha = std::sin(w) / (2.0 * q);
  biquad_store(f, (1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

void biquad_bandpass(Biquad& f, double hz, double q, double rate) {
  double w = GEN_TAU * hz / rate, c = std::cos(w), alpha = std::sin(w) / (2.0 * q);
  biquad_store(f, alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha);
}

double biquad_run(Biquad& f, double x) {
  double y = f.b0 * x + f.b1 * f.x1 + f.b2 * f.x2 - f.a1 * f.y1 - f.a2 * f.y2;
  // The older slot is filled first; the other way round, both would hold the newest sample.
  f.x2 = f.x1;
  f.x1 = x;
  f.y2 = f.y1;
  f.y1 = y;
  return y;
}

double env_strike(double t, double attack, double decay) {
  if (t < 0.0) return 0.0;
  // A zero attack starts at full level and avoids the division.
  double a = attack > 0.0 ? std::min(1.0, t / attack) : 1.0;
  // Smooth the attack so the onset has no corner.
  a = a * a * (3.0 - 2.0 * a);
  return a * std::exp(-t / decay);
}

double env_fades(double t, double len, double in, double out) {
  if (t < 0.0 || t > len) return 0.0;
  double g = 1.0;
  if (in > 0.0 && t < in) g *= 0.5 - 0.5 * std::cos(GEN_PI * t / in);
  if (out > 0.0 && t > len - out) g *= 0.5 - 0.5 * std::cos(GEN_PI * (len - t) / out);
  return g;
}

void loop_join(std::vector<double>& buffer, int channels, int frames, int overlap) {
  for (int i = 0; i < overlap; ++i) {
    double u = (i + 0.5) / overlap;
    double head = std::sin(0.5 * GEN_PI * u);
    // The squares of the two gains add up to 1. At i = 0 the tail weighs almost 1, so frame 0
    // nearly equals the sample that followed the last kept frame.
    double tail = std::cos(0.5 * GEN_PI * u);
    for (int c = 0; c < channels; ++c) {
      size_t a = static_cast<size_t>(i) * channels + c;
      size_t b = static_cast<size_t>(frames + i) * channels + c;
      buffer[a] = buffer[a] * head + buffer[b] * tail;
    }
  }
  buffer.resize(static_cast<size_t>(frames) * channels);
}

void normalise_peak(std::vector<double>& buffer, double peak) {
  double m = 0.0;
  for (double v : buffer) m = std::max(m, std::fabs(v));
  // Silence stays as it is, since there is no peak to divide by.
  if (m <= 0.0) return;
  double k = peak / m;
  for (double& v : buffer) v *= k;
}

double soft_clip(double x) { return std::tanh(x); }

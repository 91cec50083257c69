// Test helpers for the module player: WAV reading, rendering with our player and with
// openmpt123, and the 20 ms RMS envelope and pitch comparisons.
#include "tests/audio/module_wav.h"

#include "support/temp_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/module_internal.h"

// The top byte is cast to unsigned before its shift because a value such as 0x80 shifted left by
// 24 does not fit in an int. The bytes 22 56 00 00 (hex) give 0x5622, which is 22050.
static uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24); }
static uint16_t le16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }

std::vector<int16_t> wav_read_mono16(const std::string& path, int* rate) {
  std::vector<int16_t> out;
  std::vector<uint8_t> bytes = read_bytes(path);
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) || std::memcmp(bytes.data() + 8, "WAVE", 4))
    return out;
  size_t at = 12;
  int channels = 1, bits = 16;
  // Chunks with other ids are stepped over. Reading ends at the first data chunk, so the format
  // must come before it; otherwise the mono 16-bit defaults apply.
  while (at + 8 <= bytes.size()) {
    uint32_t size = le32(&bytes[at + 4]);
    const uint8_t* body = &bytes[at + 8];
    // A chunk that claims more bytes than the file holds is cut to what is there, so a truncated
    // data chunk still yields its whole frames. The loop condition keeps the subtraction from
    // going below zero.
    size_t avail = std::min<size_t>(size, bytes.size() - at - 8);
    if (!std::memcmp(&bytes[at], "fmt ", 4) && avail >= 16) {
      channels = le16(body + 2);
      if (rate) *rate = (int)le32(body + 4);
      bits = le16(body + 14);
    } else if (!std::memcmp(&bytes[at], "data", 4)) {
      if (bits != 16 || channels < 1) return out;
      size_t frames = avail / (2 * channels);
      out.resize(frames);
      for (size_t i = 0; i < frames; i++) {
        // Summing in an int leaves room for several full-scale channels. The mean then fits 16
        // bits again: 1000 and 0 give 500.
        int sum = 0;
        for (int c = 0; c < channels; c++) sum += (int16_t)le16(body + 2 * (i * channels + c));
        out[i] = (int16_t)(sum / channels);
      }
      return out;
    }
    at += 8 + size + (size & 1);
  }
  return out;
}

std::vector<int16_t> module_render_file(const std::string& path, uint32_t frames, int* result) {
  module_init(22050);
  int r = module_read(path.c_str());
  if (result) *result = r;
  std::vector<int16_t> out(frames);
  uint32_t done = 0;
  // The loop runs whatever the reader returned, so the output has the requested length even after
  // a failed read, and callers must check the result instead. The last piece may be short: 1000
  // frames are asked for as 315, 315, 315 and 55.
  while (done < frames) {
    uint32_t n = std::min<uint32_t>(frames - done, 315);  // one video frame's worth, as the mixer asks
    module_render(out.data() + done, n);
    done += n;
  }
  return out;
}

std::vector<int16_t> openmpt_render_file(const std::string& path, int seconds, const std::string& out_wav) {
  // Removing an earlier output first keeps a stale file from being read as this run's result.
  std::remove(out_wav.c_str());
  // openmpt123's mono output is the mean of its two sides, so a channel panned to one side
  // comes out at half its level. Our mono mix gives every channel its whole level, the sum of
  // the two sides: +6.02 dB (applied before openmpt123's 16-bit clipping, like ours) restores it.
  std::string cmd =
      "openmpt123 --batch --quiet --samplerate 22050 --channels 1 --no-float --gain 6.02 --end-time " +
      std::to_string(seconds) + " --force -o '" + out_wav + "' '" + path + "' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return {};
  return wav_read_mono16(out_wav);
}

// A partial window at the end is dropped: 1000 frames in windows of 441 give two values. `frames`
// must not exceed the length of `s`, which the caller ensures by passing the shorter length.
static std::vector<double> envelope(const std::vector<int16_t>& s, size_t frames, int window) {
  std::vector<double> env(frames / window);
  for (size_t w = 0; w < env.size(); w++) {
    double sum = 0;
    for (int i = 0; i < window; i++) {
      double v = s[w * window + i];
      sum += v * v;
    }
    env[w] = std::sqrt(sum / window);
  }
  return env;
}

EnvelopeComparison compare_envelopes(const std::vector<int16_t>& ours, const std::vector<int16_t>& ref,
                                     int window) {
  EnvelopeComparison c{0, 0, 0, 0, 0, 0, 0, 0, 0};
  size_t frames = std::min(ours.size(), ref.size());
  std::vector<double> a = envelope(ours, frames, window), b = envelope(ref, frames, window);
  c.windows = (int)a.size();
  // Returning here keeps the means below from dividing by zero.
  if (a.empty()) return c;
  double ma = 0, mb = 0;
  for (size_t i = 0; i < a.size(); i++) ma += a[i], mb += b[i];
  ma /= a.size();
  mb /= b.size();
  // Correlation compares only the shapes: a constant gain on one side leaves it unchanged and
  // shows up in the level figures instead.
  double sab = 0, saa = 0, sbb = 0;
  for (size_t i = 0; i < a.size(); i++) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  c.variation = mb > 0 ? std::sqrt(sbb / b.size()) / mb : 0;
  // Two flat envelopes (a steady tone, or silence) agree perfectly when their means agree.
  if (saa < 1e-9 * a.size() || sbb < 1e-9 * b.size())
    c.correlation = (saa < 1e-9 * a.size() && sbb < 1e-9 * b.size()) ? 1.0 : 0.0;
  else
    c.correlation = sab / std::sqrt(saa * sbb);
  std::vector<double> diffs;
  const double floor = 30.0;  // about -60 dB of full scale: below it a window counts as silent
  for (size_t i = 0; i < a.size(); i++) {
    // Requiring both sides above the floor also keeps the logarithm finite. Levels of 2000 against
    // 1000 give 6.02 dB, which counts as far.
    if (a[i] > floor && b[i] > floor) {
      diffs.push_back(20.0 * std::log10(a[i] / b[i]));
      if (std::fabs(diffs.back()) <= 1.0) c.level_within++;
      if (std::fabs(diffs.back()) > 6.0) c.level_far++;
    }
    if (a[i] > floor && b[i] <= floor) c.ours_only++;
    if (a[i] <= floor && b[i] > floor) c.reference_only++;
  }
  c.loud_windows = (int)diffs.size();
  if (!diffs.empty()) {
    // Only the middle element needs its sorted place. With an even count this takes the upper of
    // the two middle values.
    std::nth_element(diffs.begin(), diffs.begin() + diffs.size() / 2, diffs.end());
    c.level_db = diffs[diffs.size() / 2];
  }
  return c;
}

double window_pitch_hz(const int16_t* frames, int n, int rate) {
  double sum = 0;
  for (int i = 0; i < n; i++) sum += double(frames[i]) * frames[i];
  double rms = n ? std::sqrt(sum / n) : 0;
  if (rms < 30.0) return 0;  // the envelope comparison's silence
  // A crossing counts only after the signal has dipped below this level, so small ripple around
  // zero adds no false periods. At an RMS of 1000 the dip must pass -200.
  const double low = -0.2 * rms;
  bool armed = false;
  double first = -1, last = -1;
  int crossings = 0;
  for (int i = 1; i < n; i++) {
    if (frames[i - 1] < low) armed = true;
    if (armed && frames[i - 1] < 0 && frames[i] >= 0) {
      // The pair straddles zero, so the divisor is positive. Going from -300 at frame 10 to 100 at
      // frame 11 puts the crossing at 10.75.
      double at = (i - 1) + double(-frames[i - 1]) / double(frames[i] - frames[i - 1]);
      if (first < 0) first = at;
      last = at;
      crossings++;
      armed = false;
    }
  }
  if (crossings < 3 || last <= first) return 0;
  // N crossings enclose N - 1 periods: five crossings spanning 200 frames at 22050 Hz give 4 x
  // 22050 / 200 = 441 Hz.
  return (crossings - 1) * double(rate) / (last - first);
}

PitchComparison compare_pitches(const std::vector<int16_t>& ours, const std::vector<int16_t>& ref,
                                int window) {
  PitchComparison c{0, 0, 0, 0, 0};
  size_t frames = std::min(ours.size(), ref.size());
  std::vector<double> cents;
  for (size_t at = 0; at + window <= frames; at += window) {
    double a = window_pitch_hz(&ours[at], window, 22050), b = window_pitch_hz(&ref[at], window, 22050);
    // Windows without a pitch on either side are left out entirely, so they count neither for nor
    // against the match.
    if (a <= 0 || b <= 0) continue;
    // An octave is 1200 cents, so 441 Hz against 440 Hz differs by about 3.9, inside both limits
    // below.
    cents.push_back(std::fabs(1200.0 * std::log2(a / b)));
  }
  c.windows = (int)cents.size();
  if (cents.empty()) return c;
  for (double d : cents) {
    if (d <= 25.0) c.within++;
    if (d <= 5.0) c.close++;
    c.worst_cents = std::max(c.worst_cents, d);
  }
  std::nth_element(cents.begin(), cents.begin() + cents.size() / 2, cents.end());
  c.median_cents = cents[cents.size() / 2];
  return c;
}

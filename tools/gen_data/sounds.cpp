// Synthesis of the show's sound effects. Every sound draws its noise from its
// own seeded random source, so the files are identical from run to run.
// Looped sounds are rendered a little longer than their loop and joined
// with loop_join (noise layers), while their tonal layers use frequencies
// that complete whole cycles within the loop, so the wrap is seamless.
#include "tools/gen_data/sounds.h"

#include "tools/gen_data/dsp.h"

#include <cmath>

namespace {

GenSound make_sound(const char* name, int rate, int bits, int channels, bool looped, int frames) {
  GenSound s;
  s.name = name;
  s.rate = rate;
  s.bits = bits;
  s.channels = channels;
  s.looped = looped;
  s.samples.assign(static_cast<size_t>(frames) * channels, 0.0);
  return s;
}

// A frequency rounded to whole cycles over a loop of `seconds`.
double loop_hz(double hz, double seconds) { return std::round(hz * seconds) / seconds; }

// Key click: a bright tick over a short, dull "thock" of the key bottoming.
GenSound render_touche() {
  const int rate = 22050;
  const double len = 0.045;
  GenSound s = make_sound("touche.wav", rate, 8, 1, false, static_cast<int>(len * rate));
  GenRandom rnd = gen_random(101);
  Biquad tick;
  biquad_bandpass(tick, 3600, 1.4, rate);
  double phase = 0.0;
  for (size_t i = 0; i < s.samples.size(); ++i) {
    double t = static_cast<double>(i) / rate;
    double click = biquad_run(tick, gen_bipolar(rnd)) * env_strike(t, 0.0004, 0.0035);
    phase += GEN_TAU * (260.0 - 900.0 * t) / rate;
    double body = std::sin(phase) * env_strike(t - 0.002, 0.001, 0.010) * 0.55;
    s.samples[i] = (click * 2.2 + body) * env_fades(t, len, 0.0, 0.008);
  }
  normalise_peak(s.samples, SOUND_PEAK_ONESHOT * 0.8);
  return s;
}

// Wind: band-passed noise whose centre and level follow slow gusts, with a
// faint howl; the gust curves repeat exactly over the 8 s loop and the two
// channels gust out of step.
GenSound render_vent() {
  const int rate = 11025;
  const double loop = 8.0;
  const int frames = static_cast<int>(loop * rate), overlap = rate;
  GenSound s = make_sound("vent.wav", rate, 16, 2, true, frames + overlap);
  for (int c = 0; c < 2; ++c) {
    GenRandom rnd = gen_random(201 + c);
    Biquad band, howl;
    OnePole body;
    onepole_set(body, 220, rate);
    double p0 = c * 2.1, p1 = 0.7 + c * 1.3, p2 = 2.0 + c * 0.4;
    for (int i = 0; i < frames + overlap; ++i) {
      double t = static_cast<double>(i) / rate;
      double w = GEN_TAU * t / loop;
      double gust =
          0.5 + 0.5 * (0.55 * std::sin(w + p0) + 0.30 * std::sin(3 * w + p1) + 0.15 * std::sin(5 * w + p2));
      if (i % 16 == 0) {
        biquad_bandpass(band, 330 + 420 * gust, 0.9, rate);
        biquad_bandpass(howl, 700 + 650 * gust, 9.0, rate);
      }
      double n = gen_bipolar(rnd);
      double v =
          biquad_run(band, n) * 1.0 + onepole_run(body, n) * 0.9 + biquad_run(howl, n) * 0.9 * gust * gust;
      s.samples[static_cast<size_t>(i) * 2 + c] = v * (0.30 + 0.70 * std::pow(gust, 1.5));
    }
  }
  loop_join(s.samples, 2, frames, overlap);
  normalise_peak(s.samples, SOUND_PEAK_LOOP);
  return s;
}

// Impact: a deep boom falling in pitch, a burst of darkening noise and a
// long rumbling tail, lightly saturated.
GenSound render_choc() {
  const int rate = 44100;
  const double len = 2.6;
  GenSound s = make_sound("choc.wav", rate, 16, 1, false, static_cast<int>(len * rate));
  GenRandom rnd = gen_random(301);
  Biquad burst;
  OnePole tail1, tail2;
  onepole_set(tail1, 160, rate);
  onepole_set(tail2, 160, rate);
  double phase = 0.0;
  for (size_t i = 0; i < s.samples.size(); ++i) {
    double t = static_cast<double>(i) / rate;
    if (i % 16 == 0) biquad_lowpass(burst, 300 + 5200 * std::exp(-t / 0.06), 0.8, rate);
    double n = gen_bipolar(rnd);
    phase += GEN_TAU * (34.0 + 70.0 * std::exp(-t / 0.18)) / rate;
    double boom = std::sin(phase) * env_strike(t, 0.003, 0.55);
    double crack = biquad_run(burst, n) * env_strike(t, 0.0008, 0.14);
    double rumble = onepole_run(tail2, onepole_run(tail1, n)) * env_strike(t, 0.05, 0.7) * 9.0;
    double v = boom * 1.1 + crack * 0.9 + rumble * 0.6;
    s.samples[i] = soft_clip(v * 1.3) * env_fades(t, len, 0.0, 0.4);
  }
  normalise_peak(s.samples, SOUND_PEAK_ONESHOT);
  return s;
}

// One breath cycle of 4.2 s: breathing in over the first 1.7 s (airy, higher
// formants), breathing out over the next 2.5 s (warmer, lower); both ends
// are quiet so the loop closes without a seam.
GenSound render_souffle() {
  const int rate = 22050;
  const int frames = 4200 * rate / 1000;  // 92610: exactly 4.2 s
  GenSound s = make_sound("souffle.wav", rate, 16, 1, true, frames);
  GenRandom rnd = gen_random(401);
  Biquad in_f1, in_f2, in_hp, in_lp, out_f1, out_f2;
  OnePole out_lp;
  biquad_bandpass(in_f1, 1500, 1.6, rate);
  biquad_bandpass(in_f2, 2800, 2.5, rate);
  biquad_highpass(in_hp, 500, 0.7, rate);
  biquad_lowpass(in_lp, 4200, 0.7, rate);
  biquad_bandpass(out_f1, 650, 1.3, rate);
  biquad_bandpass(out_f2, 1250, 1.8, rate);
  onepole_set(out_lp, 2600, rate);
  for (int i = 0; i < frames; ++i) {
    double t = static_cast<double>(i) / rate;
    double n = gen_bipolar(rnd);
    double inhale = 0.0, exhale = 0.0;
    if (t > 0.12 && t < 1.68) {
      double u = (t - 0.12) / 1.56;
      inhale = std::pow(std::sin(GEN_PI * std::pow(u, 0.75)), 1.6);
    }
    if (t > 1.76 && t < 4.05) {
      double u = (t - 1.76) / 2.29;
      exhale = (1.0 - std::exp(-u / 0.05)) * std::pow(1.0 - u, 1.7);
    }
    double air_in =
        biquad_run(in_lp, biquad_run(in_hp, biquad_run(in_f1, n) * 0.9 + biquad_run(in_f2, n) * 0.6));
    double air_out = onepole_run(out_lp, biquad_run(out_f1, n) + biquad_run(out_f2, n) * 0.6);
    s.samples[static_cast<size_t>(i)] = air_in * inhale * 0.75 + air_out * exhale;
  }
  normalise_peak(s.samples, SOUND_PEAK_LOOP);
  return s;
}

// Space ambience: a slow, wide pad (A minor with an added ninth) whose voices
// swell in turn, a high glassy shimmer, and a faint drifting hiss; tonal
// layers are whole-cycle over the 8 s loop, the hiss is joined.
GenSound render_espace() {
  const int rate = 22050;
  const double loop = 8.0;
  const int frames = static_cast<int>(loop * rate), overlap = rate;
  GenSound s = make_sound("espace.wav", rate, 16, 2, true, frames + overlap);
  for (int c = 0; c < 2; ++c) {
    GenRandom rnd = gen_random(501 + c);
    Biquad hiss;
    for (int i = 0; i < frames + overlap; ++i) {
      double t = static_cast<double>(i) / rate;
      if (i % 16 == 0) biquad_bandpass(hiss, 900 + 500 * std::sin(GEN_TAU * t / loop + c * 1.7), 1.2, rate);
      s.samples[static_cast<size_t>(i) * 2 + c] = biquad_run(hiss, gen_bipolar(rnd)) * 0.05;
    }
  }
  loop_join(s.samples, 2, frames, overlap);

  struct Voice {
    double hz, amp;
    int swell;  // whole cycles of its swell per loop
    double phase;
  };
  const Voice pad[] = {
      {55.0, 0.30, 1, 0.0},   {82.41, 0.22, 1, 2.0},  {110.0, 0.20, 2, 1.0},   {164.81, 0.16, 1, 4.0},
      {246.94, 0.12, 2, 3.0}, {329.63, 0.08, 3, 5.0}, {1318.5, 0.025, 1, 1.5}, {1975.5, 0.018, 1, 4.5},
  };
  for (int i = 0; i < frames; ++i) {
    double t = static_cast<double>(i) / rate;
    for (int c = 0; c < 2; ++c) {
      double v = 0.0;
      for (const Voice& p : pad) {
        // The channels sit one whole cycle per loop apart: a slow beat.
        double hz = loop_hz(p.hz, loop) + (c ? 0.125 : -0.125);
        double swell = 0.55 + 0.45 * std::sin(GEN_TAU * p.swell * t / loop + p.phase + c);
        // Each voice starts at its own phase, so the partials never line up.
        double x = GEN_TAU * hz * t + p.phase * 1.37 + c * 0.9;
        v += p.amp * swell * (std::sin(x) + 0.18 * std::sin(2 * x + 0.3));
      }
      s.samples[static_cast<size_t>(i) * 2 + c] += v;
    }
  }
  normalise_peak(s.samples, SOUND_PEAK_LOOP);
  return s;
}

// Heartbeat: "lub-dub", two soft low thumps falling in pitch.
GenSound render_coeur() {
  const int rate = 11025;
  const double len = 0.8;
  GenSound s = make_sound("coeur.wav", rate, 16, 1, false, static_cast<int>(len * rate));
  GenRandom rnd = gen_random(601);
  OnePole lp1, lp2;
  onepole_set(lp1, 180, rate);
  onepole_set(lp2, 180, rate);
  double ph1 = 0.0, ph2 = 0.0;
  for (size_t i = 0; i < s.samples.size(); ++i) {
    double t = static_cast<double>(i) / rate;
    double t2 = t - 0.29;
    ph1 += GEN_TAU * (46.0 + 30.0 * std::exp(-t / 0.05)) / rate;
    ph2 += GEN_TAU * (54.0 + 32.0 * std::exp(-std::max(t2, 0.0) / 0.04)) / rate;
    double thump = onepole_run(lp2, onepole_run(lp1, gen_bipolar(rnd))) * 6.0;
    double lub = (std::sin(ph1) + 0.25 * std::sin(2 * ph1)) * env_strike(t - 0.01, 0.012, 0.075);
    double dub = (std::sin(ph2) + 0.25 * std::sin(2 * ph2)) * env_strike(t2, 0.010, 0.06) * 0.7;
    double knock = thump * (env_strike(t - 0.01, 0.004, 0.03) + 0.7 * env_strike(t2, 0.004, 0.025));
    s.samples[i] = soft_clip((lub + dub + knock * 0.5) * 0.9) * env_fades(t, len, 0.0, 0.1);
  }
  normalise_peak(s.samples, SOUND_PEAK_ONESHOT);
  return s;
}

// Crystalline chime: three glassy bell strikes in a rising arpeggio, each
// with inharmonic partials that die away at their own rates; the channels
// are detuned a hair apart for shimmer.
GenSound render_cristal() {
  const int rate = 44100;
  const double len = 3.6;
  GenSound s = make_sound("cristal.wav", rate, 16, 2, false, static_cast<int>(len * rate));
  struct Partial {
    double ratio, amp, decay;
  };
  const Partial partials[] = {
      {1.0, 1.0, 1.3}, {2.32, 0.45, 0.8}, {4.25, 0.30, 0.45}, {6.63, 0.16, 0.28}, {9.38, 0.08, 0.18},
  };
  struct Strike {
    double start, hz, amp;
  };
  const Strike strikes[] = {{0.0, 1046.5, 1.0}, {0.09, 1567.98, 0.65}, {0.18, 2093.0, 0.45}};
  GenRandom rnd = gen_random(701);
  Biquad ting;
  biquad_highpass(ting, 6000, 0.7, rate);
  for (size_t i = 0; i < s.samples.size() / 2; ++i) {
    double t = static_cast<double>(i) / rate;
    double n = biquad_run(ting, gen_bipolar(rnd));
    for (int c = 0; c < 2; ++c) {
      double v = 0.0;
      double detune = c ? 1.0012 : 0.9988;
      for (const Strike& k : strikes) {
        double u = t - k.start;
        if (u < 0.0) continue;
        int p = 0;
        for (const Partial& q : partials) {
          if (k.hz * q.ratio > 15000.0) break;
          double x = GEN_TAU * k.hz * q.ratio * detune * u + p * 1.1 + c * 0.7;
          v += k.amp * q.amp * std::sin(x) * env_strike(u, 0.0015, q.decay);
          ++p;
        }
        v += k.amp * n * env_strike(u, 0.0003, 0.004) * 0.6;
      }
      s.samples[i * 2 + c] = v * env_fades(t, len, 0.0, 0.5);
    }
  }
  normalise_peak(s.samples, SOUND_PEAK_ONESHOT);
  return s;
}

// Low rumble: doubly low-passed noise swelling slowly, a little mid texture,
// and sub tones beating against each other; joined over its 8 s loop.
GenSound render_gronde() {
  const int rate = 11025;
  const double loop = 8.0;
  const int frames = static_cast<int>(loop * rate), overlap = rate;
  GenSound s = make_sound("gronde.wav", rate, 16, 1, true, frames + overlap);
  GenRandom rnd = gen_random(801);
  OnePole lp1, lp2;
  onepole_set(lp1, 110, rate);
  onepole_set(lp2, 110, rate);
  Biquad grit;
  biquad_bandpass(grit, 320, 1.0, rate);
  for (int i = 0; i < frames + overlap; ++i) {
    double t = static_cast<double>(i) / rate;
    double w = GEN_TAU * t / loop;
    double swell = 0.6 + 0.4 * std::sin(w) * std::sin(2 * w + 0.8);
    double n = gen_bipolar(rnd);
    double deep = onepole_run(lp2, onepole_run(lp1, n)) * 7.0;
    double mid = biquad_run(grit, n) * 0.22 * (0.5 + 0.5 * std::sin(3 * w + 1.0));
    s.samples[static_cast<size_t>(i)] = (deep + mid) * swell;
  }
  loop_join(s.samples, 1, frames, overlap);
  for (int i = 0; i < frames; ++i) {
    double t = static_cast<double>(i) / rate;
    double w = GEN_TAU * t / loop;
    double tone = 0.30 * std::sin(GEN_TAU * loop_hz(41.0, loop) * t) +
                  0.22 * std::sin(GEN_TAU * loop_hz(55.0, loop) * t) +
                  0.22 * std::sin(GEN_TAU * (loop_hz(55.0, loop) + 0.25) * t + 1.0) +
                  0.10 * std::sin(GEN_TAU * loop_hz(82.5, loop) * t);
    double v = s.samples[static_cast<size_t>(i)] + tone * (0.7 + 0.3 * std::sin(2 * w));
    s.samples[static_cast<size_t>(i)] = soft_clip(v * 1.2);
  }
  normalise_peak(s.samples, SOUND_PEAK_LOOP);
  return s;
}

// Drop: the "plip" of a drop hitting water, a sine whose pitch rises as the
// bubble closes, with a smaller second bubble.
GenSound render_goutte() {
  const int rate = 22050;
  const double len = 0.2;
  GenSound s = make_sound("goutte.wav", rate, 8, 1, false, static_cast<int>(len * rate));
  GenRandom rnd = gen_random(901);
  Biquad tap;
  biquad_bandpass(tap, 5000, 1.0, rate);
  double ph1 = 0.0, ph2 = 0.0;
  for (size_t i = 0; i < s.samples.size(); ++i) {
    double t = static_cast<double>(i) / rate;
    double t2 = t - 0.045;
    ph1 += GEN_TAU * (650.0 + 900.0 * (1.0 - std::exp(-t / 0.012))) / rate;
    ph2 += GEN_TAU * (1100.0 + 900.0 * (1.0 - std::exp(-std::max(t2, 0.0) / 0.01))) / rate;
    double v = std::sin(ph1) * env_strike(t, 0.0015, 0.022) +
               std::sin(ph2) * env_strike(t2, 0.0015, 0.018) * 0.3 +
               biquad_run(tap, gen_bipolar(rnd)) * env_strike(t, 0.0002, 0.0015) * 0.8;
    s.samples[i] = v * env_fades(t, len, 0.0, 0.03);
  }
  normalise_peak(s.samples, SOUND_PEAK_ONESHOT * 0.85);
  return s;
}

// Crack of drying ground: a sharp snap, then a dense spray of grainy
// crackles thinning out over a quarter of a second, a short earthy body and
// a dusty tail. The crackles ring through resonant band-passes, so they
// sound like splitting clay rather than bare clicks.
GenSound render_craque() {
  const int rate = 44100;
  const double len = 0.8;
  GenSound s = make_sound("craque.wav", rate, 16, 1, false, static_cast<int>(len * rate));
  GenRandom rnd = gen_random(1001);
  GenRandom events = gen_random(1002);
  struct Crackle {
    double start, length, amp;
  };
  std::vector<Crackle> crackles{{0.003, 0.006, 1.0}};
  double t_event = 0.008;
  while (t_event < 0.28) {
    t_event += 0.002 + 0.012 * gen_uniform(events) * (1.0 + t_event * 12.0);
    crackles.push_back({t_event, 0.0004 + 0.0022 * gen_uniform(events),
                        (0.3 + 0.6 * gen_uniform(events)) * std::exp(-t_event / 0.1)});
  }
  Biquad hp, soften, grain_lo, grain_hi;
  biquad_highpass(hp, 700, 0.7, rate);
  biquad_lowpass(soften, 7000, 0.7, rate);
  biquad_bandpass(grain_lo, 1900, 2.5, rate);
  biquad_bandpass(grain_hi, 4300, 3.0, rate);
  OnePole dust1, dust2;
  onepole_set(dust1, 500, rate);
  onepole_set(dust2, 500, rate);
  double phase = 0.0;
  size_t next = 0;
  for (size_t i = 0; i < s.samples.size(); ++i) {
    double t = static_cast<double>(i) / rate;
    double n = gen_bipolar(rnd);
    double gate = 0.0;
    while (next < crackles.size() && crackles[next].start + crackles[next].length < t) ++next;
    for (size_t k = next; k < crackles.size() && crackles[k].start <= t; ++k)
      if (t < crackles[k].start + crackles[k].length)
        gate += crackles[k].amp * std::sin(GEN_PI * (t - crackles[k].start) / crackles[k].length);
    double burst = biquad_run(hp, n * gate);
    double grit = biquad_run(grain_lo, burst) * 2.2 + biquad_run(grain_hi, burst) * 1.6;
    phase += GEN_TAU * (85.0 + 60.0 * std::exp(-t / 0.02)) / rate;
    double body = std::sin(phase) * env_strike(t - 0.003, 0.002, 0.045) * 0.5;
    double dust = onepole_run(dust2, onepole_run(dust1, n)) * env_strike(t, 0.01, 0.16) * 1.6;
    double snap = biquad_run(soften, burst);
    s.samples[i] = (snap * 0.5 + grit + body + dust * 0.5) * env_fades(t, len, 0.0, 0.15);
  }
  normalise_peak(s.samples, SOUND_PEAK_ONESHOT);
  return s;
}

// Probe signal: three telemetry pips with a faint warble, a breath of radio
// static, and a dim, dull echo of the pips as if from far away.
GenSound render_sonde() {
  const int rate = 22050;
  const double len = 1.3;
  GenSound s = make_sound("sonde.wav", rate, 16, 1, false, static_cast<int>(len * rate));
  GenRandom rnd = gen_random(1101);
  Biquad stat;
  biquad_bandpass(stat, 2600, 1.6, rate);
  OnePole dull;
  onepole_set(dull, 1200, rate);
  struct Pip {
    double start, hz;
  };
  const Pip pips[] = {{0.02, 1760.0}, {0.17, 1760.0}, {0.32, 2349.3}};
  auto pip_sound = [&](double t) {
    double v = 0.0;
    for (const Pip& p : pips) {
      double u = t - p.start;
      if (u < 0.0 || u > 0.1) continue;
      double warble = 0.2 * std::sin(GEN_TAU * 28.0 * u);  // slight FM
      v += std::sin(GEN_TAU * p.hz * u + warble) * env_fades(u, 0.1, 0.008, 0.02);
    }
    return v;
  };
  for (size_t i = 0; i < s.samples.size(); ++i) {
    double t = static_cast<double>(i) / rate;
    double echo = onepole_run(dull, pip_sound(t - 0.46)) * 0.22;
    double noise = biquad_run(stat, gen_bipolar(rnd)) * 0.09 * env_fades(t, 0.9, 0.05, 0.5);
    s.samples[i] = (pip_sound(t) * 0.8 + echo + noise) * env_fades(t, len, 0.0, 0.2);
  }
  normalise_peak(s.samples, SOUND_PEAK_ONESHOT * 0.85);
  return s;
}

// Monitor tone at 960 Hz with a touch of third harmonic, as bedside monitors
// sound; `seconds` long with soft edges.
void render_monitor_tone(GenSound& s, double seconds, double release) {
  for (size_t i = 0; i < s.samples.size(); ++i) {
    double t = static_cast<double>(i) / s.rate;
    double x = GEN_TAU * 960.0 * t;
    s.samples[i] = (std::sin(x) + 0.12 * std::sin(3 * x)) * env_fades(t, seconds, 0.004, release);
  }
}

GenSound render_bip() {
  const int rate = 22050;
  const double len = 0.16;
  GenSound s = make_sound("bip.wav", rate, 8, 1, false, static_cast<int>(len * rate));
  render_monitor_tone(s, len, 0.02);
  // A pure tone sounds louder than noise of the same peak: keep it lower.
  normalise_peak(s.samples, SOUND_PEAK_ONESHOT * 0.6);
  return s;
}

GenSound render_plat() {
  const int rate = 22050;
  const double len = 3.5;
  GenSound s = make_sound("plat.wav", rate, 16, 1, false, static_cast<int>(len * rate));
  render_monitor_tone(s, len, 0.5);
  normalise_peak(s.samples, SOUND_PEAK_ONESHOT * 0.55);
  return s;
}

// Tape rewind: the whine of the motor and the hiss of the tape rising as the
// reels speed up (quadratically, as the pictures race back), the clatter of
// the reel spokes, then at 9.2 s the clunk of the stop and a quick spin-down.
GenSound render_rembob() {
  const int rate = 11025;
  const double len = 10.2, stop = 9.2;
  GenSound s = make_sound("rembob.wav", rate, 8, 2, false, static_cast<int>(len * rate));
  GenRandom rnd[2] = {gen_random(1301), gen_random(1302)};
  GenRandom clunk_rnd = gen_random(1303);
  Biquad hiss[2];
  OnePole clunk_lp;
  onepole_set(clunk_lp, 300, rate);
  double phase = 0.0, spokes = 0.0;
  for (int i = 0; i < static_cast<int>(s.samples.size() / 2); ++i) {
    double t = static_cast<double>(i) / rate;
    double speed;
    if (t < stop) {
      double u = t / stop;
      speed = 0.08 + 0.92 * u * u;
    } else {
      speed = std::exp(-(t - stop) / 0.07);  // spin-down after the stop
    }
    double whine_hz = 120.0 + 760.0 * speed;
    phase += GEN_TAU * whine_hz * (1.0 + 0.004 * std::sin(GEN_TAU * 7.0 * t)) / rate;
    double whine = std::sin(phase) + 0.35 * std::sin(2 * phase) + 0.15 * std::sin(3 * phase);
    spokes += (3.0 + 30.0 * speed) / rate;
    double spoke_t = (spokes - std::floor(spokes)) / (3.0 + 30.0 * speed);
    double level = (0.3 + 0.7 * speed) * env_fades(t, len, 0.05, 0.3);
    if (t >= stop) level *= std::exp(-(t - stop) / 0.05);
    double tc = t - stop;
    double clunk = onepole_run(clunk_lp, gen_bipolar(clunk_rnd)) * env_strike(tc, 0.002, 0.05) * 5.0 +
                   std::sin(GEN_TAU * 70.0 * std::max(tc, 0.0)) * env_strike(tc, 0.002, 0.08);
    if (i % 16 == 0)
      for (int c = 0; c < 2; ++c) biquad_bandpass(hiss[c], 700 + 2600 * speed, 0.8, rate);
    for (int c = 0; c < 2; ++c) {
      double n = gen_bipolar(rnd[c]);
      double click = n * env_strike(spoke_t, 0.0002, 0.0025) * 0.5;
      double v = (whine * 0.35 + biquad_run(hiss[c], n) * 0.8 + click) * level + clunk * 0.9;
      s.samples[static_cast<size_t>(i) * 2 + c] = v;
    }
  }
  normalise_peak(s.samples, SOUND_PEAK_ONESHOT);
  return s;
}

// Clock ticking, two beats a second, "tic" a little higher and to the left,
// "tac" lower and to the right, over a faint hiss of the works; the hiss is
// joined over the 2 s loop and every beat lies inside it.
GenSound render_tictac() {
  const int rate = 22050;
  const double loop = 2.0;
  const int frames = static_cast<int>(loop * rate), overlap = rate / 4;
  GenSound s = make_sound("tictac.wav", rate, 16, 2, true, frames + overlap);
  for (int c = 0; c < 2; ++c) {
    GenRandom rnd = gen_random(1401 + c);
    OnePole lp;
    onepole_set(lp, 2500, rate);
    for (int i = 0; i < frames + overlap; ++i)
      s.samples[static_cast<size_t>(i) * 2 + c] = onepole_run(lp, gen_bipolar(rnd)) * 0.012;
  }
  loop_join(s.samples, 2, frames, overlap);

  struct Beat {
    double start, ring_hz, pan_left;
  };
  const Beat beats[] = {{0.05, 3300, 0.75}, {0.55, 2400, 0.45}, {1.05, 3300, 0.75}, {1.55, 2400, 0.45}};
  for (const Beat& b : beats) {
    GenRandom rnd = gen_random(1410 + static_cast<uint32_t>(b.start * 100));
    Biquad ring, ring2, wood;
    biquad_bandpass(ring, b.ring_hz, 55.0, rate);
    biquad_bandpass(ring2, b.ring_hz * 1.53, 40.0, rate);
    biquad_bandpass(wood, 620, 9.0, rate);
    int first = static_cast<int>(b.start * rate);
    for (int i = 0; i < rate / 8; ++i) {
      double t = static_cast<double>(i) / rate;
      // The escapement lands twice: a hard click and a softer one 7 ms on.
      double hit =
          gen_bipolar(rnd) * (env_strike(t, 0.0001, 0.0006) + 0.45 * env_strike(t - 0.007, 0.0001, 0.0005));
      double v = hit * 0.4 + biquad_run(ring, hit) * 9.0 + biquad_run(ring2, hit) * 5.0 +
                 biquad_run(wood, hit) * 4.0;
      v *= env_fades(t, 1.0 / 8, 0.0, 0.04);
      size_t at = static_cast<size_t>(first + i) * 2;
      s.samples[at] += v * b.pan_left;
      s.samples[at + 1] += v * (1.2 - b.pan_left);
    }
  }
  normalise_peak(s.samples, SOUND_PEAK_LOOP);
  return s;
}

}  // namespace

std::vector<GenSound> sounds_render_all() {
  std::vector<GenSound> all;
  all.push_back(render_touche());
  all.push_back(render_vent());
  all.push_back(render_choc());
  all.push_back(render_souffle());
  all.push_back(render_espace());
  all.push_back(render_coeur());
  all.push_back(render_cristal());
  all.push_back(render_gronde());
  all.push_back(render_goutte());
  all.push_back(render_craque());
  all.push_back(render_sonde());
  all.push_back(render_bip());
  all.push_back(render_plat());
  all.push_back(render_rembob());
  all.push_back(render_tictac());
  return all;
}

// Voices that stop while they sound: every way the mixer stops one (a stop, a free, stop all,
// a fade to 0 over 0 ms, the voice taken for a fifth start, every sample freed) ends the sound
// in a few milliseconds without a step larger than the sound's own, while the voice itself is
// free at once; a voice that has not been mixed yet stops without a sound.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "audio/voice.h"

namespace {

constexpr int AMPLITUDE = 24000;
constexpr int PERIOD = 50;      // 441 Hz at 22050 Hz: a whole number of periods in a loop
constexpr uint32_t FADE = 110;  // frames of the release: 5 ms at 22050 Hz

void put_sample(int id, const std::vector<int16_t>& frames) {
  SampleSlot& s = mixer.slots[id];
  std::free(s.data);
  s.data = static_cast<int16_t*>(std::malloc(frames.size() * sizeof(int16_t)));
  std::memcpy(s.data, frames.data(), frames.size() * sizeof(int16_t));
  s.length = uint32_t(frames.size());
  s.step = 0x10000;
  s.rate = 22050;
  s.bits = 16;
}

// A sine starting at 0, so that neither its start nor its end (after whole periods) steps.
std::vector<int16_t> sine(int periods) {
  std::vector<int16_t> v(size_t(periods * PERIOD));
  for (size_t i = 0; i < v.size(); ++i)
    v[i] = int16_t(std::lround(AMPLITUDE * std::sin(2 * M_PI * double(i % PERIOD) / PERIOD)));
  return v;
}

std::vector<int16_t> mix(uint32_t n) {
  std::vector<int16_t> out(n, 0);
  for (uint32_t done = 0; done < n; done += MIX_BLOCK)
    mix_voices(out.data() + done, n - done < uint32_t(MIX_BLOCK) ? n - done : uint32_t(MIX_BLOCK));
  return out;
}

int largest_step(const std::vector<int16_t>& v, size_t from, size_t to) {
  int m = 0;
  for (size_t i = from + 1; i < to && i < v.size(); ++i) m = std::max(m, std::abs(v[i] - v[i - 1]));
  return m;
}

class Release : public ::testing::Test {
 protected:
  void SetUp() override {
    samples_free_all();
    mixer_init(22050);
  }
  void TearDown() override { samples_free_all(); }
};

struct StopCase {
  const char* name;
  // Starts what plays; the sounding voice is sample 0.
  std::function<void()> start;
  // Stops it; returns the voices still active afterwards.
  std::function<int()> stop;
};

// A fresh mixer with sample 0 (a long sine), 1 (another) and 2..5 (silence), then the case's start.
void prepare(const StopCase& c) {
  samples_free_all();
  mixer_init(22050);
  put_sample(0, sine(400));
  put_sample(1, sine(300));
  for (int id = 2; id < 6; ++id) put_sample(id, std::vector<int16_t>(30000, 0));
  c.start();
}

void start_loud(int flags) { ASSERT_EQ(voice_start(0, flags, 256), 0); }

TEST_F(Release, EveryStopFadesOutWithoutAStep) {
  const uint32_t before = 1013;  // frames mixed before the stop: near a crest of the sine
  const uint32_t after = 700;
  const std::vector<StopCase> cases = {
      {"stop", [] { start_loud(0); },
       [] {
         voice_stop_sample(0);
         return voices_active();
       }},
      {"free", [] { start_loud(0); },
       [] {
         sample_free(0);
         return voices_active();
       }},
      {"stop all, two voices",
       [] {
         start_loud(SOUND_FLAG_LOOP);
         ASSERT_EQ(voice_start(1, SOUND_FLAG_LOOP, 60), 0);
       },
       [] {
         voices_stop_all();
         return voices_active();
       }},
      {"fade to 0 over 0 ms", [] { start_loud(SOUND_FLAG_LOOP); },
       [] {
         voice_fade(0, 0, 0);
         return voices_active();
       }},
      {"taken by a fifth start",
       [] {
         start_loud(0);
         for (int id = 2; id < 5; ++id) ASSERT_EQ(voice_start(id, 0, 256), 0);  // silent ones
       },
       [] {
         EXPECT_EQ(voice_start(5, 0, 256), 0);
         EXPECT_EQ(mixer.voices[0].sample, 5) << "the oldest voice is the one taken";
         return voices_active() - 4;  // the other four still play (silence)
       }},
      {"every sample freed", [] { start_loud(SOUND_FLAG_LOOP); },
       [] {
         samples_free_all();
         return voices_active();
       }},
      {"stopped while fading in",
       [] {
         ASSERT_EQ(voice_start(0, SOUND_FLAG_LOOP, 0), 0);
         voice_fade(0, 256, 80);
       },
       [] {
         voice_stop_sample(0);
         return voices_active();
       }},
      {"looping, stopped just before the loop point",
       [] {
         put_sample(0, sine(21));  // 1050 frames: the release wraps round to frame 0
         start_loud(SOUND_FLAG_LOOP);
       },
       [] {
         voice_stop_sample(0);
         return voices_active();
       }},
      {"ending on its own inside the release",
       [] {
         put_sample(0, sine(21));  // ends 37 frames after the stop, on a zero crossing
         start_loud(0);
       },
       [] {
         voice_stop_sample(0);
         return voices_active();
       }},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    // What the sound is without the stop: its own largest step around the stop.
    prepare(c);
    std::vector<int16_t> own = mix(before + after);
    const int own_step = largest_step(own, before - 200, before + after);
    ASSERT_GT(std::abs(own[before - 1]), AMPLITUDE / 3) << "the stop must come while it sounds";

    prepare(c);
    std::vector<int16_t> out = mix(before);
    ASSERT_EQ(out, std::vector<int16_t>(own.begin(), own.begin() + before));
    EXPECT_EQ(c.stop(), 0) << "the voice is free at once";
    EXPECT_FALSE(sample_is_playing(0));
    std::vector<int16_t> rest = mix(after);
    out.insert(out.end(), rest.begin(), rest.end());

    // The release follows the sound and ramps it down: no step beyond the sound's own largest.
    EXPECT_EQ(out[before], own[before]) << "the first frame after the stop is the sound's own";
    int step = largest_step(out, before - 1, out.size());
    EXPECT_LE(step, own_step);
    for (uint32_t i = before + FADE; i < out.size(); ++i)
      ASSERT_EQ(out[i], 0) << "silent after 5 ms, at " << i;
    int heard = 0;
    for (uint32_t i = before; i < before + FADE; ++i) heard += out[i] != 0;
    EXPECT_GT(heard, 0);
  }
}

TEST_F(Release, VoiceStoppedBeforeItWasMixedLeavesNoSound) {
  put_sample(0, sine(100));
  const std::vector<std::function<void()>> stops = {
      [] { voice_stop_sample(0); },
      [] { voices_stop_all(); },
      [] { voice_fade(0, 0, 0); },
      [] { sample_free(0); },
  };
  for (const auto& stop : stops) {
    put_sample(0, sine(100));
    ASSERT_EQ(voice_start(0, 0, 256), 0);
    stop();
    EXPECT_EQ(mix(300), std::vector<int16_t>(300, 0));
  }
}

TEST_F(Release, ReleasesOverlapAndSaturate) {
  // Four full-scale voices in phase stopped together: the releases add up, clipped, and still
  // die away within one release.
  for (int id = 0; id < 4; ++id) {
    put_sample(id, std::vector<int16_t>(5000, 30000));
    ASSERT_EQ(voice_start(id, 0, 256), 0);
  }
  mix(100);
  voices_stop_all();
  std::vector<int16_t> out = mix(300);
  EXPECT_EQ(out[0], 32767);
  for (size_t i = 1; i < out.size(); ++i) ASSERT_LE(out[i], out[i - 1]) << i;
  for (size_t i = FADE; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
}

}  // namespace

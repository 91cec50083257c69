// The voices and the ring: sample ends and loops, stealing, fades and ramps, saturation, the
// 8-bit output form, and the ring's underrun handling against the virtual card.
#include <gtest/gtest.h>

#include "audio/mixer.h"
#include "audio/ring.h"
#include "audio/voice.h"
#include "tests/audio/sound_support.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace sound_test;

namespace {

// Puts `frames` into slot `id` at the mix rate, as the loader would.
void put_sample(int id, const std::vector<int16_t>& frames, uint32_t step = 0x10000) {
  // The slot keeps a malloc'd buffer of its own, so refilling it has to free the old one first.
  // Voices playing the slot are not stopped here, so fill a slot before starting voices on it.
  SampleSlot& s = mixer.slots[id];
  std::free(s.data);
  s.data = static_cast<int16_t*>(std::malloc(frames.size() * sizeof(int16_t)));
  std::memcpy(s.data, frames.data(), frames.size() * sizeof(int16_t));
  s.length = uint32_t(frames.size());
  // The step is 16.16 fixed point: 0x10000 moves one sample frame per output frame. Rate and bits
  // below stay the same whatever the step, so a test that passes another step changes the pitch
  // alone.
  s.step = step;
  s.rate = 22050;
  s.bits = 16;
}

std::vector<int16_t> ramp_frames(int n) {
  std::vector<int16_t> v(static_cast<size_t>(n));
  // The first frame is 1, not 0, so it can be told from silence. Up to 2520 frames the values rise
  // without wrapping; longer ramps wrap in the cast.
  for (int i = 0; i < n; ++i) v[size_t(i)] = int16_t(i * 13 + 1);
  return v;
}

// Mixes n frames onto silence in blocks of at most 256, as the ring does.
std::vector<int16_t> mix(uint32_t n) {
  std::vector<int16_t> out(n, 0);
  // For n = 1000 the blocks are 256, 256, 256 and 232 frames, so longer mixes also check that a
  // voice's position and ramp carry over from one call to the next.
  for (uint32_t done = 0; done < n; done += 256)
    mix_voices(out.data() + done, n - done < 256 ? n - done : 256);
  return out;
}

class Mixer : public ::testing::Test {
 protected:
  void SetUp() override {
    samples_free_all();
    mixer_init(22050);
  }
  void TearDown() override { samples_free_all(); }
};

TEST_F(Mixer, SampleEndsAfterItsLastFrame) {
  std::vector<int16_t> data = ramp_frames(1000);
  put_sample(0, data);
  ASSERT_EQ(voice_start(0, 0, 256), 0);
  std::vector<int16_t> out = mix(1000);
  EXPECT_EQ(out, data);
  // The last frame has just been mixed, but the voice notices its end when the next frame is
  // wanted: the position is checked before reading. It therefore counts as active until the
  // following mix.
  EXPECT_EQ(voices_active(), 1);
  std::vector<int16_t> after = mix(300);
  EXPECT_EQ(after, std::vector<int16_t>(300, 0));
  EXPECT_EQ(voices_active(), 0);
}

TEST_F(Mixer, LoopContinuesAtFrameZero) {
  std::vector<int16_t> data = ramp_frames(1000);
  put_sample(0, data);
  ASSERT_EQ(voice_start(0, SOUND_FLAG_LOOP, 256), 0);
  std::vector<int16_t> out = mix(2500);
  for (uint32_t i = 0; i < 2500; ++i) ASSERT_EQ(out[i], data[i % 1000]) << i;
  EXPECT_EQ(voices_active(), 1);
}

TEST_F(Mixer, RateStepTakesTheLowerFrame) {
  std::vector<int16_t> data = ramp_frames(8);
  put_sample(0, data, 0x8000);   // 11025 Hz: every frame twice
  put_sample(1, data, 0x20000);  // 44100 Hz: every other frame
  ASSERT_EQ(voice_start(0, 0, 256), 0);
  std::vector<int16_t> half = mix(16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(half[size_t(i)], data[size_t(i / 2)]);
  ASSERT_EQ(voice_start(1, 0, 256), 0);
  // Position 8 is past the 8 frames after four double steps, so the fifth output frame is silence.
  // The half-rate voice also stands at position 8 by now and adds nothing here.
  std::vector<int16_t> twice = mix(5);
  EXPECT_EQ(twice, (std::vector<int16_t>{data[0], data[2], data[4], data[6], 0}));
}

TEST_F(Mixer, FifthStartTakesTheOldestVoice) {
  for (int id = 0; id < 6; ++id) put_sample(id, ramp_frames(100000));
  for (int id = 0; id < 4; ++id) ASSERT_EQ(voice_start(id, 0, 256), 0);
  ASSERT_EQ(voice_start(4, 0, 256), 0);
  // Retaking voice 0 makes it the newest, so the next start has to take voice 1 and not voice 0
  // again.
  EXPECT_EQ(mixer.voices[0].sample, 4);
  EXPECT_EQ(mixer.voices[1].sample, 1);
  ASSERT_EQ(voice_start(5, 0, 256), 0);
  EXPECT_EQ(mixer.voices[1].sample, 5) << "then the next oldest";
  EXPECT_EQ(voices_active(), 4);
}

TEST_F(Mixer, ProtectedVoicesRefuseAFifthStart) {
  for (int id = 0; id < 5; ++id) put_sample(id, ramp_frames(1000));
  // They start at volume 0, which shows that a protected voice is kept even while it is silent.
  for (int id = 0; id < 4; ++id) ASSERT_EQ(voice_start(id, SOUND_FLAG_LOOP | SOUND_FLAG_NOSTEAL, 0), 0);
  MixerVoice before[MIXER_VOICES];
  // A refused start must leave every voice as it was, so the whole array is compared byte by byte.
  std::memcpy(before, mixer.voices, sizeof before);
  EXPECT_EQ(voice_start(4, 0, 256), 7);
  EXPECT_EQ(std::memcmp(before, mixer.voices, sizeof before), 0);
  // Slot 31 is empty and -1 is out of range. Both give 6 although no voice is free either, so the
  // sample is checked before a voice is looked for.
  EXPECT_EQ(voice_start(31, 0, 256), 6);
  EXPECT_EQ(voice_start(-1, 0, 256), 6);
}

TEST_F(Mixer, FadesToZero) {
  // A constant sample, so any change in the output comes from the volume ramp alone.
  put_sample(0, std::vector<int16_t>(100000, 10000));
  ASSERT_EQ(voice_start(0, SOUND_FLAG_LOOP, 256), 0);
  voice_fade(0, 0, 0);
  EXPECT_EQ(voices_active(), 0) << "over 0 ms the voice stops at once";

  ASSERT_EQ(voice_start(0, SOUND_FLAG_LOOP, 256), 0);
  voice_fade(0, 0, 1000);
  EXPECT_EQ(mixer.voices[0].ramp_left, 22050);
  // One frame short of the 22050-frame ramp, to catch the voice while it is still active on its
  // last step.
  std::vector<int16_t> out = mix(22049);
  EXPECT_EQ(voices_active(), 1);
  EXPECT_EQ(out[0], 10000);
  for (size_t i = 1; i < out.size(); ++i) ASSERT_LE(out[i], out[i - 1]);
  EXPECT_LT(out.back(), 10000 / 256) << "below one volume step at the end";
  mix(1);
  EXPECT_EQ(voices_active(), 0) << "the voice stops when the ramp ends";
}

TEST_F(Mixer, FadeInRampStep) {
  put_sample(0, ramp_frames(1000));
  ASSERT_EQ(voice_start(0, SOUND_FLAG_LOOP, 0), 0);
  voice_fade(0, 200, 2500);
  // 13107200 / 55125 truncates to 237, and 55125 steps of 237 reach 13064625, which is 42575
  // short. The volume is exact at the end because it is set to the target when the ramp runs out.
  EXPECT_EQ(mixer.voices[0].ramp_step, (200 << 16) / 55125);
  EXPECT_EQ(mixer.voices[0].ramp_left, 55125);
  mix(55125);
  EXPECT_EQ(mixer.voices[0].volume, 200 << 16);
  EXPECT_EQ(mixer.voices[0].ramp_left, 0);
  EXPECT_EQ(sample_volume(0), 200);
}

TEST_F(Mixer, FullScaleVoicesSaturate) {
  // Two voices double each value: 65534 and 40000 clip to 32767, while -65536 and -40000 clip to
  // -32768.
  put_sample(0, {32767, -32768, 20000, -20000});
  put_sample(1, {32767, -32768, 20000, -20000});
  ASSERT_EQ(voice_start(0, 0, 256), 0);
  ASSERT_EQ(voice_start(1, 0, 256), 0);
  EXPECT_EQ(mix(4), (std::vector<int16_t>{32767, -32768, 32767, -32768}));
}

TEST_F(Mixer, VolumeScaling) {
  put_sample(0, {32767, -32768, 1000});
  ASSERT_EQ(voice_start(0, 0, 128), 0);
  // Half of 32767 is 16383.5 and comes out as 16383: the scaling shift rounds down.
  EXPECT_EQ(mix(3), (std::vector<int16_t>{16383, -16384, 500}));
}

// The frame-by-frame rule for one voice, written plainly: the mixer's runs must match it.
void reference_voice(MixerVoice v, const SampleSlot& slot, std::vector<int16_t>* out) {
  for (size_t i = 0; i < out->size(); ++i) {
    // Tested before the read, so a voice that has run out adds nothing. A loop takes the remainder
    // instead of going back to 0 because a large step can overshoot: position 7 in a 5-frame
    // sample continues at 2.
    if (v.pos >= slot.length) {
      if (!(v.flags & SOUND_FLAG_LOOP)) return;
      v.pos %= slot.length;
    }
    int32_t s = slot.data[v.pos];
    // The volume is 16.16 as well. Shifted right by 9, volume 256 becomes 32768, so the product
    // with a 16-bit sample stays within 32 bits and the shift by 15 gives the sample back
    // unchanged.
    if (v.ramp_left != 0 || v.volume != (256 << 16)) s = (s * (v.volume >> 9)) >> 15;
    // Clipping after each voice makes the order matter: 30000 + 30000 - 30000 gives 2767, not
    // 30000.
    int32_t sum = s + (*out)[i];
    (*out)[i] = int16_t(sum > 32767 ? 32767 : sum < -32768 ? -32768 : sum);
    // The ramp moves after the frame is mixed, so the first frame of a fade still has the old
    // volume. A ramp that ends at 0 ends the voice with it.
    if (v.ramp_left != 0) {
      v.volume += v.ramp_step;
      if (--v.ramp_left == 0) {
        v.volume = v.target << 16;
        if (v.target == 0) return;
      }
    }
    // The fraction carries into the position. With step 0x15C29 the positions run 0, 1, 2, 4: the
    // third addition brings the fraction to 0x1147B, which adds one more frame.
    v.frac += slot.step & 0xFFFF;
    v.pos += (slot.step >> 16) + (v.frac >> 16);
    v.frac &= 0xFFFF;
  }
}

TEST_F(Mixer, RunsMatchTheFrameByFrameRule) {
  uint32_t seed = 99;
  auto next = [&seed](uint32_t range) {
    // A fixed seed repeats the same rounds on every run. The low 8 bits are dropped because in
    // this kind of generator they repeat after short periods.
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % range;
  };
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    samples_free_all();
    mixer_init(22050);
    const uint32_t steps[] = {0x10000, 0x8000, 0x20000, 0x15C29, 0x3A5E, 0x4ABCD, 1};
    for (int id = 0; id < 4; ++id) {
      // At least one frame, since the loop rule divides by the length.
      std::vector<int16_t> data(1 + next(3000));
      for (int16_t& d : data) d = int16_t(next(65536) - 32768);
      put_sample(id, data, steps[next(7)]);
      voice_start(id, int(next(4)), int(next(300)));
      // A fade can last 199 ms, about 4387 frames, which is more than the 4000 mixed at most, so
      // some ramps are cut off midway. One of 0 ms to volume 0 stops the voice, hence the check
      // for active voices below.
      if (next(2)) voice_fade(id, int(next(257)), next(200));
    }
    const uint32_t n = 1 + next(4000);
    std::vector<int16_t> expected(n, 0);  // voices in index order, each saturating, as mixed
    // This has to come before mix(), which moves the voices on. The reference works on copies of
    // them.
    for (const MixerVoice& v : mixer.voices)
      if (v.active) reference_voice(v, mixer.slots[v.sample], &expected);
    ASSERT_EQ(mix(n), expected);
  }
}

TEST(SoundRing, EightBitOutputForm) {
  samples_free_all();
  mixer_init(22050);
  // The 8-bit form is the high byte plus 128. -1 becomes 0x7F and 255 becomes 0x80, so the shift
  // rounds down and not toward zero.
  put_sample(0, {-32768, 0, 32767, -1, 255, 256});
  ASSERT_EQ(voice_start(0, 0, 256), 0);
  SoundRing saved = sound_ring;
  // The filler 0x55 differs from the silence value 0x80, so a byte that was not written shows.
  std::vector<uint8_t> ring(RING_FRAMES, 0x55);
  sound_ring.bits = 8;
  sound_ring.bytes_per_frame = 1;
  sound_ring.ring_bytes = RING_FRAMES;
  sound_ring.silence = 0x80;
  sound_ring.ring = ring.data();
  ring_mix(RING_FRAMES - 3, 6);  // across the ring's end
  EXPECT_EQ(ring[RING_FRAMES - 3], 0x00);
  EXPECT_EQ(ring[RING_FRAMES - 2], 0x80);
  EXPECT_EQ(ring[RING_FRAMES - 1], 0xFF);
  EXPECT_EQ(ring[0], 0x7F);
  EXPECT_EQ(ring[1], 0x80);
  EXPECT_EQ(ring[2], 0x81);
  EXPECT_EQ(ring[3], 0x55);
  ring_fill_silence(RING_FRAMES - 1, 2);
  EXPECT_EQ(ring[RING_FRAMES - 1], 0x80);
  EXPECT_EQ(ring[0], 0x80);
  EXPECT_EQ(ring[1], 0x80);
  // The global ring must stop pointing into the local vector before that vector goes away.
  sound_ring = saved;
  samples_free_all();
}

uint32_t queued() { return ring_distance(sound_ring.write_pos, sound_ring.play_pos); }

// Every frame outside the queue is silence.
bool silent_outside_queue() {
  // Walks from the write position round the ring to the play position. If the two are equal
  // nothing is checked and the result is true.
  for (uint32_t f = sound_ring.write_pos; f != sound_ring.play_pos; f = (f + 1) & RING_MASK)
    for (int b = 0; b < sound_ring.bytes_per_frame; ++b)
      if (sound_ring.ring[f * uint32_t(sound_ring.bytes_per_frame) + uint32_t(b)] != sound_ring.silence)
        return false;
  return true;
}

class RingUpdate : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    start_machine(GetParam());
    ASSERT_EQ(sound_init(), 0);
    // A constant, nonzero loop: old frames left behind in the ring would differ from silence in
    // both widths.
    put_sample(0, std::vector<int16_t>(5000, 12000));
    ASSERT_EQ(voice_start(0, SOUND_FLAG_LOOP, 256), 0);
    sound_pump();
    ASSERT_EQ(queued(), PUMP_AHEAD_FRAMES);
  }
  void TearDown() override { sound_shutdown(); }
};

TEST_P(RingUpdate, KeepsTheQueueTopped) {
  for (int i = 0; i < 300; ++i) {
    // 14 ms play about 308 frames, well over the 64 that make a pump worth mixing, so each pump
    // fills the queue up again.
    advance_ms(14);
    sound_pump();
    ASSERT_EQ(queued(), PUMP_AHEAD_FRAMES);
    ASSERT_TRUE(silent_outside_queue());
  }
  EXPECT_EQ(sound_underruns(), 0u);
  advance_frames(30);
  sound_pump();
  EXPECT_GE(queued(), PUMP_AHEAD_FRAMES - PUMP_MIN_FRAMES) << "fewer than 64 missing: nothing mixed";
}

TEST_P(RingUpdate, StallLongerThanTheQueue) {
  advance_ms(100);  // 2205 frames played, 1102 were queued
  sound_pump();
  EXPECT_EQ(sound_underruns(), 1u);
  EXPECT_EQ(queued(), PUMP_AHEAD_FRAMES) << "the next pump queues a full 50 ms again";
  EXPECT_TRUE(silent_outside_queue());
}

TEST_P(RingUpdate, WholeRingWithoutAnUpdate) {
  // Round the ring and a little more: the position alone looks harmless, the interrupts do not.
  advance_frames(RING_FRAMES + 200);
  // Modulo the ring just 200 frames seem to have been played, fewer than the 1102 queued. This
  // makes sure that the interrupt count really shows the full round before the pump is tested on
  // it.
  ASSERT_GE(sound_ring.irq_count - sound_ring.last_irq_count, 4u);
  sound_pump();
  EXPECT_EQ(sound_underruns(), 1u);
  EXPECT_EQ(queued(), PUMP_AHEAD_FRAMES);
  EXPECT_TRUE(silent_outside_queue());
}

INSTANTIATE_TEST_SUITE_P(Widths, RingUpdate, ::testing::Values("A220 I5 D1 H5", "A220 I5 D1"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // Test names may not contain the spaces of the parameter strings, so
                           // the names come from the index.
                           return std::string(info.index == 0 ? "bits16" : "bits8");
                         });

}  // namespace

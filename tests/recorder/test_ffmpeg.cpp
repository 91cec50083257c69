// The recording against decoders we did not write: ffprobe's view of the streams, and ffmpeg's
// ZMBV and PCM decoding compared frame by frame and sample by sample with what went in.
// Skips when ffmpeg is not installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "recorder/avi.h"
#include "tests/recorder/ffmpeg_util.h"
#include "tests/recorder/recorder_test_util.h"

using namespace rectest;

namespace {

constexpr int FRAMES = 420;

// A picture that changes in every way a show's does: a scrolling ground, a noisy patch, text-like
// strokes on black, still stretches (empty deltas), and its palette fading and rotating.
void make_frame(int t, std::vector<uint8_t>* pixels, std::vector<uint8_t>* palette) {
  pixels->assign(64000, 0);
  uint32_t seed = uint32_t(t) * 2654435761u;
  int still = (t / 40) % 3 == 2 ? (t / 40) * 40 : t;  // every third stretch of 40 frames holds
  for (int y = 0; y < 200; y++) {
    for (int x = 0; x < 320; x++) {
      uint8_t v = 0;
      if (y < 90) v = uint8_t(64 + ((x + still) ^ (y * 3)) % 160);
      else if (y >= 110 && y < 170 && x >= 40 && x < 104) {
        seed = seed * 1664525u + 1013904223u;
        v = uint8_t(seed >> 24);
      } else if (y >= 176 && ((x / 6 + y / 8 + still / 7) % 5) < 2 && (x % 6) < 4 && (y % 8) < 6) {
        v = uint8_t(240 + (x / 48) % 16);
      }
      (*pixels)[y * 320 + x] = v;
    }
  }
  palette->assign(768, 0);
  int fade = t < 64 ? t : (t > 300 && t < 364 ? 363 - t : 63);
  for (int i = 0; i < 256; i++) {
    int r = (i * 5 + t / 3) & 63, g = (i * 3) & 63, b = (255 - i + t) & 63;
    (*palette)[i * 3 + 0] = uint8_t(r * fade / 63);
    (*palette)[i * 3 + 1] = uint8_t(g * fade / 63);
    (*palette)[i * 3 + 2] = uint8_t(b * fade / 63);
  }
}

// What a player must show: each 6-bit entry widened to 8 bits, scaled by the level, as B, G, R, 0.
std::vector<uint8_t> expected_bgr0(const std::vector<uint8_t>& pixels, const std::vector<uint8_t>& palette,
                                   uint32_t level) {
  std::vector<uint8_t> out(256000);
  for (int p = 0; p < 64000; p++) {
    const uint8_t* e = &palette[pixels[p] * 3];
    for (int c = 0; c < 3; c++) {
      uint32_t wide = uint32_t(e[c]) << 2 | uint32_t(e[c]) >> 4;  // top bits repeated: 63 -> 255
      out[p * 4 + 2 - c] = uint8_t(level * wide >> 8);
    }
    out[p * 4 + 3] = 0;
  }
  return out;
}

}  // namespace

TEST(RecordingDecodes, FfmpegReproducesEveryFrameAndSample) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not on PATH";
  std::string path = temp_path("ffmpeg.avi");
  DirectRecording rec;
  ASSERT_TRUE(rec.open(path));
  std::vector<std::vector<uint8_t>> expected;
  std::vector<int16_t> sound;
  std::vector<uint8_t> pixels, palette;
  for (int t = 0; t < FRAMES; t++) {
    make_frame(t, &pixels, &palette);
    uint32_t level = t >= FRAMES - 60 ? uint32_t(FRAMES - 1 - t) * 256 / 60 : 256;
    expected.push_back(expected_bgr0(pixels, palette, level));
    int16_t audio[315];
    for (int i = 0; i < 315; i++) {
      int s = t * 315 + i;
      audio[i] = int16_t(((s * 37) % 2000 - 1000) * 30 + (s % 7) - 32768 * (s % 4409 == 0));
    }
    sound.insert(sound.end(), audio, audio + 315);
    rec.frame(pixels.data(), palette.data(), level, audio);
  }
  ASSERT_EQ(rec.close(), 0);

  check_streams(path, FRAMES);
  check_video(path, expected);
  check_audio(path, sound);
  remove(path.c_str());
}

// The recording against decoders we did not write: ffprobe's view of the streams, and ffmpeg's
// ZMBV and PCM decoding compared frame by frame and sample by sample with what went in.
// Skips when ffmpeg is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "recorder/avi.h"
#include "recorder/zmbv.h"
#include "tests/recorder/ffmpeg_util.h"
#include "tests/recorder/recorder_test_util.h"
#include "support/temp_files.h"
#include "tests/recorder/session_support.h"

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
      if (y < 90)
        v = uint8_t(64 + ((x + still) ^ (y * 3)) % 160);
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
  for (const Format& format : FORMATS) {
    SCOPED_TRACE(format.name);
    std::string path = test_temp_path("ffmpeg.avi");
    DirectRecording rec;
    rec.compact = format.flag != 0;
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
}

// The same through the recording session: passes that draw, set the palette and present as the
// show does, passes that present nothing, the time limit with its fade of picture and sound,
// and the mixer's output as the sound track; in either format, with one worker and with several.
TEST_P(SessionFormats, FfmpegDecodesARecordedShow) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not on PATH";
  const uint32_t L = 360, F = 70;
  recorder_set_time_limit(L, F);
  std::vector<int16_t> sound = start_known_sound();
  std::vector<uint8_t> pixels, palette;
  make_frame(0, &pixels, &palette);
  set_palette(palette.data());
  grab_as_at_open();
  ASSERT_EQ(recorder_open(path_.c_str(), RECORDER_FLAG_FAST | GetParam().flag), 0);

  std::vector<std::vector<uint8_t>> expected;
  // What the recording must show: the last presented picture, in the palette of the present,
  // or, in a pass without one, in the palette as it stood at the end of the previous frame.
  std::vector<uint8_t> shown_pixels = pixels, current = palette, carried = palette;
  for (uint32_t n = 0, going = 1; going && n < 1000; n++) {
    uint32_t level = n + F >= L ? (L - 1 - n) * 256 / F : 256;
    bool draws = n % 3 != 1;  // like a scene with a two-tick frame step, and then some
    make_frame(int(n), &pixels, &palette);
    if (n % 4 == 0) {
      set_palette(palette.data());
      current = palette;
    }
    const std::vector<uint8_t>* used = &carried;
    going = pass(draws ? &pixels : nullptr, nullptr);
    if (draws) {
      shown_pixels = pixels;
      used = &current;
    }
    expected.push_back(expected_bgr0(shown_pixels, *used, level));
    carried = current;
  }
  ASSERT_EQ(expected.size(), L);
  ASSERT_EQ(recorder_status(), 0);

  std::vector<int16_t> track(L * 315);
  for (uint32_t s = 0; s < track.size(); s++) {
    int32_t v = sound[s % 1000];
    uint32_t E = 315 * L, G = 315 * F;
    if (s + G > E) v = (v * int32_t(uint32_t((uint64_t(E - s) << 16) / G) >> 1)) >> 15;
    track[s] = int16_t(v);
  }
  check_streams(path_, L);
  check_video(path_, expected);
  check_audio(path_, track);
}

INSTANTIATE_TEST_SUITE_P(Cases, SessionFormats, ::testing::ValuesIn(SESSION_CASES), case_name);

// Pictures smaller than the show's (whole blocks wide, any height: the fuzz target's), each
// size with its block table padded as the format asks when the blocks are odd in number:
// ffprobe sees the size the header gives, and ffmpeg's decoder shows every frame, key frames
// and deltas alike, pixel for pixel.
TEST(RecordingDecodes, FfmpegDecodesSmallerPictures) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not on PATH";
  struct Size {
    int w, h;
  };
  const Size sizes[] = {{16, 1}, {48, 1}, {16, 200}, {80, 33}, {320, 12}, {64, 64}};
  for (const Size& size : sizes) {
    std::string what = std::to_string(size.w) + "x" + std::to_string(size.h);
    std::string path = test_temp_path("small_" + what + ".avi");
    ASSERT_EQ(avi_open(path.c_str()), 0) << what;
    ZmbvEncoder encoder{};
    ByteBuffer chunk{};
    ASSERT_TRUE(zmbv_alloc_size(&encoder, size.w, size.h)) << what;
    avi_write_headers(32, uint32_t(size.w), uint32_t(size.h));
    const int pixels = size.w * size.h;
    std::vector<uint8_t> frame8(size_t(pixels), 0), palette(768);
    std::vector<uint8_t> before8, before_palette;  // the picture encoded last
    for (int i = 0; i < 768; i++) palette[i] = uint8_t((i * 7 + i / 3) & 63);
    std::vector<uint8_t> expected;
    const uint8_t sound[AVI_AUDIO_CHUNK_BYTES] = {};
    const int FRAMES = 6;
    uint32_t seed = 12345;
    for (int t = 0; t < FRAMES; t++) {
      // Frame 1 changes a corner, 2 changes nothing, 3 the palette, 4 scatters pixels; 5 is a key.
      if (t == 0 || t == 4) {
        for (int p = 0; p < pixels; p++) {
          seed = seed * 1664525u + 1013904223u;
          if (t == 0 || (seed >> 28) == 0) frame8[size_t(p)] = uint8_t(seed >> 24);
        }
      }
      if (t == 1)
        for (int y = 0; y < std::min(size.h, 5); y++) frame8[size_t(y * size.w)] ^= 0x5A;
      if (t == 3)
        for (int i = 0; i < 30; i++) palette[size_t(i)] = uint8_t(63 - palette[size_t(i)]);
      const int key = t == 0 || t == 5;
      const ZmbvPicture before{before8.data(), before_palette.data(), 256};
      byte_buffer_clear(&chunk);
      ASSERT_TRUE(zmbv_encode_picture(&encoder, uint64_t(t), ZmbvPicture{frame8.data(), palette.data(), 256},
                                      key ? nullptr : &before, key, &chunk))
          << what;
      avi_write_video_chunk(chunk.data, chunk.size, key);
      before8 = frame8;
      before_palette = palette;
      avi_write_chunk("01wb", sound, AVI_AUDIO_CHUNK_BYTES, AVI_FLAG_KEY_FRAME);
      for (int p = 0; p < pixels; p++) {
        const uint8_t* e = &palette[size_t(frame8[size_t(p)]) * 3];
        for (int c = 2; c >= 0; c--) expected.push_back(uint8_t(e[c] << 2 | e[c] >> 4));
        expected.push_back(0);
      }
    }
    ASSERT_EQ(avi_finish(FRAMES, FRAMES * AVI_AUDIO_SAMPLES_PER_FRAME), uint32_t(FRAMES)) << what;
    zmbv_free(&encoder);
    byte_buffer_free(&chunk);

    std::string errors;
    int status;
    std::string probe = run(
        "ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 '" + path + "'",
        &errors, &status);
    EXPECT_EQ(probe, std::to_string(size.w) + "," + std::to_string(size.h) + "\n") << what;
    std::string out = run("ffmpeg -nostdin -v warning -i '" + path +
                              "' -map 0:v -fps_mode passthrough -f rawvideo -pix_fmt bgr0 -",
                          &errors, &status);
    EXPECT_EQ(status, 0) << what;
    EXPECT_EQ(without_layout_note(errors), "") << what;
    ASSERT_EQ(out.size(), expected.size()) << what;
    size_t bad = 0;
    for (size_t i = 0; i < out.size(); i++)
      if (i % 4 != 3 && uint8_t(out[i]) != expected[i]) bad++;
    EXPECT_EQ(bad, 0u) << what << ": bytes ffmpeg shows otherwise";
    remove(path.c_str());
  }
}

// The recording session: the time limit and its fade of picture and sound, key frames, passes
// that present nothing, the result codes and their texts, opening and closing twice, the 2 GB
// guard, a write failure during the show, Esc, the pacing against real time; what holds for
// both formats, the default and the compact one, is checked in both, each with one encoder
// worker and with several; the file the same whatever their count, the header true at every
// checkpoint, the count of frames written, and the rescue of a stop that is not answered.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "tests/fuzz/zmbv_decoder.h"
#include "tests/recorder/ffmpeg_util.h"
#include "platform/host_audio.h"
#include "tests/recorder/session_support.h"
#include "support/temp_files.h"

using namespace rectest;

namespace {

std::vector<uint8_t> flat_palette(uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> p(768);
  for (int i = 0; i < 256; i++) {
    p[i * 3] = r;
    p[i * 3 + 1] = g;
    p[i * 3 + 2] = b;
  }
  return p;
}

// The recorded pictures as the tests' own decoder (written from the format) rebuilds them, in
// either format, as 32-bit pixels.
std::vector<std::vector<uint8_t>> decode_frames(const std::vector<Chunk>& chunks) {
  std::vector<std::vector<uint8_t>> frames;
  ZmbvDecoder decoder(320, 200);
  for (const Chunk& c : chunks) {
    if (c.id != "00dc") continue;
    std::string why;
    if (!decoder.decode(c.data.data(), c.data.size(), &why)) {
      ADD_FAILURE() << "frame " << frames.size() << ": " << why;
      break;
    }
    frames.push_back(decoder.picture());
  }
  return frames;
}

// Passes a test of a failure gives the recorder to notice it: with workers, the frames in
// flight come first (the show's line waits while the ring is full, so the failure is always
// seen within the ring's frames, well under a thousand for the tests' workers).
constexpr int MOST_PASSES = 1000;

}  // namespace

TEST_P(SessionFormats, TimeLimitWithFade) {
  recorder_set_time_limit(10 * 70, 2 * 70);  // /TIME 0:10 /FADE 2
  std::vector<int16_t> sound = start_known_sound();
  std::vector<uint8_t> white = flat_palette(63, 63, 63);
  set_palette(white.data());
  ASSERT_EQ(recorder_open(path_.c_str(), RECORDER_FLAG_FAST | GetParam().flag), 0);
  std::vector<uint8_t> picture(64000, 7);
  int passes = 0;
  for (int going = 1; going && passes < 1000; passes++) going = pass(&picture, nullptr);
  EXPECT_EQ(passes, 700);
  EXPECT_FALSE(recorder_is_open());
  EXPECT_EQ(recorder_status(), 0);
  EXPECT_EQ(recorder_frame_count(), 700u);

  std::vector<uint8_t> file = read_bytes(path_);
  EXPECT_EQ(u32(file, 48), 700u);
  EXPECT_EQ(u32(file, 264), 220500u);
  std::vector<Chunk> chunks = read_index(file);
  ASSERT_EQ(chunks.size(), 1400u);
  for (size_t i = 0; i < chunks.size(); i += 2) {
    bool key = (i / 2) % 300 == 0;  // frames 0, 300, 600
    EXPECT_EQ(chunks[i].flags, key ? 0x10u : 0u) << "frame " << i / 2;
    // The frame's flags: bit 0 a key frame; in the compact format bit 1 a palette (change).
    EXPECT_EQ(chunks[i].data[0] & (GetParam().flag ? 1 : 0xFF), key ? 1 : 0) << "frame " << i / 2;
  }

  // Picture: level 256 up to frame 559, then (699 - n) * 256 / 140 down to 0 on frame 699.
  std::vector<std::vector<uint8_t>> frames = decode_frames(chunks);
  ASSERT_EQ(frames.size(), 700u);
  struct Level {
    int frame;
    uint32_t level;
  };
  for (Level l : {Level{0, 256}, Level{559, 256}, Level{560, 254}, Level{630, 126}, Level{699, 0}})
    EXPECT_EQ(frames[l.frame][4 * 1000], shown(63, l.level)) << "frame " << l.frame;
  for (int n = 0; n < 700; n++) {
    uint32_t level = n < 560 ? 256 : uint32_t(699 - n) * 256 / 140;
    ASSERT_EQ(frames[n][4 * 31999 + 1], shown(63, level)) << "frame " << n;
  }

  // Sound: exactly the mixer's samples, unchanged up to sample 176400 (the first of frame 560)
  // and then scaled by (220500 - s) / 44100 in 16.16.
  std::vector<int16_t> recorded;
  for (size_t i = 1; i < chunks.size(); i += 2) {
    ASSERT_EQ(chunks[i].data.size(), 630u);
    const int16_t* s = reinterpret_cast<const int16_t*>(chunks[i].data.data());
    recorded.insert(recorded.end(), s, s + 315);
  }
  ASSERT_EQ(recorded.size(), 220500u);
  for (uint32_t s = 0; s < 220500; s++) {
    int32_t v = sound[s % 1000];
    if (s > 176400) {
      uint32_t gain = uint32_t((uint64_t(220500 - s) << 16) / 44100);
      v = (v * int32_t(gain >> 1)) >> 15;
    }
    ASSERT_EQ(recorded[s], v) << "sample " << s;
  }
  EXPECT_EQ(recorded[176400], sound[176400 % 1000]);
  EXPECT_LE(std::abs(recorded[220499]), 1);
}

TEST_F(Session, FadeLongerThanLimitCoversTheRecording) {
  recorder_set_time_limit(70, 700);
  EXPECT_EQ(recorder_state.fade_length, 70u);
  EXPECT_EQ(recorder_frame_level(0), 69u * 256 / 70);
  EXPECT_EQ(recorder_fade_gain(0), 65536u);  // the fade starts after the first sample
  EXPECT_EQ(recorder_fade_gain(11025), 32768u);
  EXPECT_EQ(recorder_fade_gain(22050), 0u);
  // A limit whose sample count outgrows 32 bits (194784 s and more): the sound stays whole
  // until its last three seconds.
  recorder_set_time_limit(194784u * 70, 210);
  const uint64_t end = 315ull * 194784 * 70;
  EXPECT_EQ(recorder_fade_gain(315ull * 70 * 345), 65536u);  // 5:45 in
  EXPECT_EQ(recorder_fade_gain(end / 2), 65536u);
  EXPECT_EQ(recorder_fade_gain(end - 66150), 65536u);
  EXPECT_EQ(recorder_fade_gain(end - 33075), 32767u);  // half-way through the fade
  EXPECT_EQ(recorder_fade_gain(end), 0u);
  recorder_set_time_limit(0xFFFFFFFFu, 0xFFFFFFFFu);  // the largest limit, faded throughout
  EXPECT_EQ(recorder_fade_gain(315ull * 0xFFFFFFFFu / 2), 32767u);
  EXPECT_EQ(recorder_fade_gain(315ull * 0xFFFFFFFFu - 1), 0u);
  recorder_set_time_limit(0, 210);  // /FADE without /TIME: no effect
  EXPECT_EQ(recorder_frame_level(1000), 256u);
  EXPECT_EQ(recorder_fade_gain(1000000), 65536u);
}

// Passes that present nothing record the last presented picture, with the palette as it stood
// after the previous frame; the first pass after opening takes the screen and palette at open.
TEST_P(SessionFormats, PassWithoutPresentRepeatsThePicture) {
  std::vector<uint8_t> at_open = flat_palette(10, 20, 30);
  set_palette(at_open.data());
  memset(back_buffer, 3, SCREEN_BYTES);
  grab_as_at_open();
  ASSERT_EQ(recorder_open(path_.c_str(), RECORDER_FLAG_FAST | GetParam().flag), 0);

  std::vector<uint8_t> p1(64000, 5), p2(64000, 9);
  std::vector<uint8_t> x = flat_palette(63, 0, 0), y = flat_palette(0, 63, 0), z = flat_palette(0, 0, 63);
  pass(nullptr, nullptr);  // 0: the screen and palette at open
  pass_with([&] {
    set_palette(x.data());  // 1: p1 presented in x; after the present, within the same pass,
    memcpy(back_buffer, p1.data(), SCREEN_BYTES);
    present_frame();
    set_palette(z.data());  //    the palette changes to z (a scene ending and the next beginning)
  });
  pass(nullptr, nullptr);                        // 2: p1 in z, the palette as it stood after frame 1
  memcpy(back_buffer, p2.data(), SCREEN_BYTES);  // drawn, never presented
  pass(nullptr, y.data());                       // 3: p1 still in z; y is set during this pass
  pass(nullptr, nullptr);                        // 4: p1 in y
  recorder_close();
  ASSERT_EQ(recorder_status(), 0);

  std::vector<std::vector<uint8_t>> frames = decode_frames(read_index(read_bytes(path_)));
  ASSERT_EQ(frames.size(), 5u);
  const uint8_t expected[5][3] = {{shown(30, 256), shown(20, 256), shown(10, 256)},
                                  {0, 0, 255},
                                  {255, 0, 0},
                                  {255, 0, 0},
                                  {0, 255, 0}};  // B, G, R
  for (int n = 0; n < 5; n++)
    for (int c = 0; c < 3; c++)
      EXPECT_EQ(frames[n][4 * 12345 + c], expected[n][c]) << "frame " << n << " byte " << c;
}

TEST_F(Session, ResultTexts) {
  const char* expected[] = {"termine", "impossible de creer le fichier", "memoire insuffisante",
                            "erreur d'ecriture (disque plein ?)", "limite de 2 Go atteinte, fichier ferme"};
  for (int code = 0; code < 5; code++) EXPECT_STREQ(recorder_result_text(code), expected[code]);
  EXPECT_STREQ(recorder_result_text(7), expected[3]);
  EXPECT_STREQ(recorder_result_text(-1), expected[3]);
}

TEST_F(Session, CannotCreateTheFile) {
  EXPECT_EQ(recorder_open("/nonexistent-dir/sub/DEMO.AVI", 0), RECORDER_ERROR_CREATE);
  EXPECT_EQ(recorder_status(), RECORDER_ERROR_CREATE);
  EXPECT_FALSE(recorder_is_open());
  EXPECT_EQ(recorder_frame_count(), 0u);
  EXPECT_EQ(pipeline_workers(), 0u) << "nothing stays allocated";
  EXPECT_EQ(pass(nullptr, nullptr), 0);  // nothing open: nothing happens
  EXPECT_EQ(recorder_frame_count(), 0u);
}

// A header that cannot be written: code 3 from the open, nothing left open or allocated.
TEST_P(SessionFormats, HeaderWriteFailure) {
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 100;  // less than the header: a full disk at once
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int32_t opened = recorder_open(path_.c_str(), GetParam().flag);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(opened, RECORDER_ERROR_WRITE);
  EXPECT_EQ(recorder_status(), RECORDER_ERROR_WRITE);
  EXPECT_FALSE(recorder_is_open());
  EXPECT_EQ(pipeline_workers(), 0u) << "nothing stays allocated";
  EXPECT_EQ(avi_writer.sink.write, nullptr);
}

TEST_P(SessionFormats, OpenTwiceAndCloseTwice) {
  ASSERT_EQ(recorder_open(path_.c_str(), RECORDER_FLAG_FAST | GetParam().flag), 0);
  std::vector<uint8_t> pic(64000, 1), pal = flat_palette(1, 2, 3);
  pass(&pic, pal.data());
  std::string other = path_ + ".second";
  EXPECT_EQ(recorder_open(other.c_str(), 0), 0);
  EXPECT_EQ(fopen(other.c_str(), "rb"), nullptr);  // nothing done
  EXPECT_EQ(recorder_state.flags, int(RECORDER_FLAG_FAST | GetParam().flag));
  EXPECT_EQ(recorder_workers(), workers_);
  recorder_close();
  EXPECT_EQ(recorder_frame_count(), 1u);
  std::vector<uint8_t> file = read_bytes(path_);
  recorder_close();
  EXPECT_EQ(read_bytes(path_), file);
  EXPECT_EQ(u32(file, 48), 1u);
}

// Esc during a recording: the pass finishes, the close writes a valid file, "termine".
TEST_P(SessionFormats, EscEndsWithAValidFile) {
  ASSERT_EQ(recorder_open(path_.c_str(), RECORDER_FLAG_FAST | GetParam().flag), 0);
  std::vector<uint8_t> pic(64000, 2), pal = flat_palette(5, 5, 5);
  for (int i = 0; i < 40; i++) pass(&pic, pal.data());
  recorder_close();  // the show's end after the Esc pass
  EXPECT_EQ(recorder_status(), 0);
  EXPECT_STREQ(recorder_result_text(recorder_status()), "termine");
  std::vector<uint8_t> file = read_bytes(path_);
  EXPECT_EQ(u32(file, 4), file.size() - 8);
  EXPECT_EQ(read_index(file).size(), 80u);
}

// The size guard, lowered so that a test reaches it: the file is closed with its index and
// header, code 4, and the show is told to quit (with workers, within the frames in flight).
TEST_P(SessionFormats, SizeGuardClosesAPlayableFile) {
  recorder_set_size_limit(1000000);
  ASSERT_EQ(recorder_open(path_.c_str(), RECORDER_FLAG_FAST | GetParam().flag), 0);
  std::vector<uint8_t> pic(64000), pal(768);
  for (int i = 0; i < 768; i++) pal[i] = uint8_t(i & 63);
  uint32_t seed = 1;
  int passes = 0;
  for (int going = 1; going && passes < MOST_PASSES; passes++) {
    for (auto& b : pic) b = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
    going = pass(&pic, pal.data());
  }
  EXPECT_EQ(recorder_status(), RECORDER_ERROR_SIZE_LIMIT);
  EXPECT_FALSE(recorder_is_open());
  uint32_t frames = recorder_frame_count();
  // The guard's frame and those handed over after it are not recorded; on the show's line
  // alone the guard is seen at the very pass.
  if (workers_ == 1)
    EXPECT_EQ(uint32_t(passes), frames + 1);
  else
    EXPECT_GE(uint32_t(passes), frames + 1);
  std::vector<uint8_t> file = read_bytes(path_);
  EXPECT_GT(file.size(), 1000000u);
  EXPECT_LT(file.size(), 1000000u + 2 * 300000u);
  EXPECT_EQ(u32(file, 4), file.size() - 8);
  EXPECT_EQ(u32(file, 48), frames);
  EXPECT_EQ(read_index(file).size(), 2 * frames);
  if (have_ffmpeg()) check_streams(path_, frames);
}

// A write that fails during the show (the file size limit standing in for a full disk): code
// 3 after the frame (with workers, within the frames in flight), the recorder closes itself and
// the show quits. The count the report gives
// is that of the frames the file holds whole (not the frame under way, nor one whose sound was
// still in the stream's buffer), and the header, patched in place, says the same.
TEST_P(SessionFormats, WriteFailureDuringTheShow) {
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 200000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  ASSERT_EQ(recorder_open(path_.c_str(), RECORDER_FLAG_FAST | GetParam().flag), 0);
  std::vector<uint8_t> pic(64000), pal(768);
  for (int i = 0; i < 768; i++) pal[i] = uint8_t(i & 63);
  uint32_t seed = 7;
  int passes = 0;
  for (int going = 1; going && passes < MOST_PASSES; passes++) {
    for (int at = 0; at < 12000; at++)
      pic[size_t(at)] = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
    going = pass(&pic, pal.data());
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(recorder_status(), RECORDER_ERROR_WRITE);
  EXPECT_FALSE(recorder_is_open());
  uint32_t frames = recorder_frame_count();
  EXPECT_GT(frames, 0u);
  EXPECT_LT(frames, uint32_t(passes));
  std::vector<uint8_t> file = read_bytes(path_);
  ASSERT_GE(file.size(), 326u);
  std::vector<WalkedChunk> chunks = walk_movi(file, file.size());
  EXPECT_EQ(chunks.size(), 2 * frames);
  EXPECT_EQ(walked_end(chunks), file.size());
  EXPECT_EQ(u32(file, 4), file.size() - 8);
  EXPECT_EQ(u32(file, 48), frames);
  EXPECT_EQ(u32(file, 264), frames * 315);
  if (have_ffmpeg()) check_streams(path_, frames);
}

// Every second of recorded time the header says what the file holds so far, so a recording
// whose process dies keeps all but its last second; the close writes the final header. On the
// show's line alone the file says so right after the pass (with workers, see
// HeaderTrueAtEveryCheckpoint).
TEST_F(Session, HeaderIsMadeTrueEverySecond) {
  for (const Format& format : FORMATS) {
    SCOPED_TRACE(format.name);
    ASSERT_EQ(recorder_open(path_.c_str(), RECORDER_FLAG_FAST | format.flag), 0);
    std::vector<uint8_t> pic(64000), pal = flat_palette(10, 20, 30);
    for (uint32_t n = 1; n <= 150; n++) {
      for (int at = 0; at < 64000; at += 97) pic[size_t(at)] = uint8_t(n + uint32_t(at));
      pass(&pic, pal.data());
      std::vector<uint8_t> file = read_bytes(path_);
      uint32_t said = n / 70 * 70;  // as of the last whole second
      ASSERT_EQ(u32(file, 48), said) << "after frame " << n;
      EXPECT_EQ(u32(file, 140), said);
      EXPECT_EQ(u32(file, 264), said * 315);
      if (said == 0) continue;
      size_t movi_end = 322 + size_t(u32(file, 318));
      EXPECT_EQ(u32(file, 4), movi_end - 8);
      std::vector<WalkedChunk> chunks = walk_movi(file, movi_end);
      EXPECT_EQ(chunks.size(), 2 * said);
      EXPECT_EQ(walked_end(chunks), movi_end);
    }
    recorder_close();
    std::vector<uint8_t> file = read_bytes(path_);
    EXPECT_EQ(u32(file, 48), 150u);
    EXPECT_EQ(u32(file, 4), file.size() - 8);
    EXPECT_EQ(read_index(file).size(), 300u);
  }
}

// Without /FAST the recording never runs ahead of real time: after n frames at least n - 1
// live ticks have passed.
TEST_P(SessionFormats, PacedRecordingKeepsToRealTime) {
  uint32_t live_start = tick_count;
  ASSERT_EQ(recorder_open(path_.c_str(), GetParam().flag), 0);
  std::vector<uint8_t> pic(64000, 4);
  for (int i = 0; i < 35; i++) pass(i % 2 ? &pic : nullptr, nullptr);
  uint32_t live = tick_count - live_start;
  EXPECT_GE(live, 34u);
  EXPECT_LE(live, 40u);
  recorder_close();
}

// Recording with a card that echoes the sound: the pacing keeps the card's queue near 1/20 s,
// so after every frame at most 1102 samples wait (or three ticks went by), and the card never
// runs dry.
TEST(SessionWithCard, PacingKeepsTheEchoQueueNear1102) {
  std::string wav = test_temp_path("echo_out.wav"), avi = test_temp_path("echo.avi");
  setenv("DEMO_AUDIO", wav.c_str(), 1);
  ASSERT_EQ(host_audio_open(), HOST_AUDIO_FILE);
  unsetenv("BLASTER");
  machine_init(show_machine_config(true, true, true));
  ShowConfig config{};
  config.recording = 1;
  config.idle = 1;
  ASSERT_TRUE(show_open(config));
  ASSERT_TRUE(sound_live_card_recording());
  ASSERT_EQ(recorder_open(avi.c_str(), 0), 0);
  uint32_t over = 0;
  for (int n = 0; n < 420; n++) {
    ShowPass out;
    show_pass_around([](void*) {}, nullptr, &out);  // a pass in which nothing is drawn
    recorder_capture_frame(out.frame, out.palette, out.audio, !out.presented);
    if (sound_queued_frames() > 1102 + 64) over++;  // allow for the card's fetch granularity
  }
  EXPECT_EQ(over, 0u);
  EXPECT_EQ(sound_underruns(), 0u);
  recorder_close();
  EXPECT_EQ(recorder_frame_count(), 420u);
  EXPECT_EQ(recorder_status(), 0);
  show_close();
  machine_shutdown();
  host_audio_close();
  unsetenv("DEMO_AUDIO");
  remove(wav.c_str());
  remove(avi.c_str());
}

namespace {

// A frame of a scripted recording: its picture, palette and sound as functions of its number,
// changing as a show's do: a scrolling ground, a noisy square that moves, palette changes every
// few frames, stretches that hold still, and every other pass presenting nothing (the picture
// repeats), some of them on key frames and on the edges of the pipeline's units.
struct Scripted {
  std::vector<uint8_t> picture = std::vector<uint8_t>(64000);
  std::vector<uint8_t> palette = std::vector<uint8_t>(768);
  std::vector<int16_t> sound = std::vector<int16_t>(315);
  bool repeats = false;
  void make(uint32_t n) {
    repeats = n % 2 == 1 || (n >= 296 && n <= 305);
    if (!repeats) {
      uint32_t t = n / 40 % 3 == 2 ? n / 40 * 40 : n, seed = n * 2654435761u + 1;
      for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) picture[size_t(y * 320 + x)] = uint8_t(64 + ((x + t) ^ (y * 3)) % 96);
      for (int y = 0; y < 40; y++)
        for (int x = 0; x < 40; x++) {
          seed = seed * 1664525u + 1013904223u;
          picture[size_t((60 + y + int(n % 90)) * 320 + 20 + x + int(n * 3 % 250))] = uint8_t(seed >> 24);
        }
    }
    if (n % 5 == 0)
      for (int i = 0; i < 768; i++) palette[size_t(i)] = uint8_t((i * 7 + int(n / 5)) & 63);
    for (int i = 0; i < 315; i++) sound[size_t(i)] = int16_t((int(n) * 315 + i) * 37 % 20001 - 10000);
  }
};

// Records the script's first `frames` frames (until the recorder ends it) into path in the
// format of the recorder flag, with a time limit when one is set, and returns the passes
// handed over.
uint32_t record_script(const std::string& path, uint32_t frames, int flag) {
  EXPECT_EQ(recorder_open(path.c_str(), RECORDER_FLAG_FAST | flag), 0);
  Scripted s;
  uint32_t n = 0;
  for (int going = 1; going && n < frames; n++) {
    s.make(n);
    going = recorder_capture_frame(s.picture.data(), s.palette.data(), s.sound.data(), s.repeats);
  }
  recorder_close();
  return n;
}

}  // namespace

// The file is the same byte for byte whatever the count of workers, in either format: a
// time-limited recording with its fade over three key frames, and one ended from outside (Esc)
// in the middle of a unit.
TEST_F(Session, SameFileWhateverTheWorkers) {
  struct Case {
    int flag;
    uint32_t limit, fade, frames;
    std::vector<uint32_t> workers;
  };
  const Case cases[] = {{0, 650, 100, 1000, {1, 2, 3, 8}},
                        {0, 0, 0, 333, {1, 2, 3, 8}},
                        {RECORDER_FLAG_COMPACT, 650, 100, 1000, {1, 2, 5}},
                        {RECORDER_FLAG_COMPACT, 0, 0, 333, {1, 3}}};
  for (const Case& c : cases) {
    std::vector<uint8_t> serial;
    for (uint32_t workers : c.workers) {
      std::string what = std::string(c.flag ? "compact" : "default") + ", limit " + std::to_string(c.limit) +
                         ", " + std::to_string(workers) + " workers";
      recorder_set_workers(workers);
      recorder_set_time_limit(c.limit, c.fade);
      std::string path = path_ + "." + std::to_string(workers);
      uint32_t passes = record_script(path, c.frames, c.flag);
      EXPECT_EQ(passes, c.limit ? c.limit : c.frames) << what;
      EXPECT_EQ(recorder_status(), 0) << what;
      EXPECT_EQ(recorder_frame_count(), passes) << what;
      std::vector<uint8_t> file = read_bytes(path);
      remove(path.c_str());
      if (workers == 1) {
        serial = file;
        EXPECT_EQ(read_index(file).size(), 2u * passes) << what;
        continue;
      }
      ASSERT_EQ(file.size(), serial.size()) << what;
      EXPECT_TRUE(file == serial) << what;
    }
  }
}

// Every rewrite of the header in place says what the bytes before it hold, whatever the count
// of workers: after each second of recorded time the frames so far (their chunks ending where
// the movi list and the RIFF say), and at the close the whole file with its index.
TEST_P(SessionFormats, HeaderTrueAtEveryCheckpoint) {
  MemorySink m;
  std::vector<uint32_t> told;
  std::string fault;
  m.on_patch = [&](uint32_t offset) {
    if (offset != 268 || m.bytes.size() <= 326) return;  // the last field of each rewrite
    const std::vector<uint8_t>& b = m.bytes;
    uint32_t frames = u32(b, 48);
    size_t movi_end = 322 + size_t(u32(b, 318));
    bool finished = movi_end + 8 <= b.size() && fourcc(b, movi_end) == "idx1";
    std::vector<WalkedChunk> chunks = walk_movi(b, movi_end);
    if (!finished && movi_end != b.size()) fault = "a checkpoint's movi list ends before the file";
    if (u32(b, 4) != b.size() - 8) fault = "RIFF size";
    if (walked_end(chunks) != movi_end || chunks.size() != 2 * size_t(frames)) fault = "frames and chunks";
    if (u32(b, 140) != frames || u32(b, 264) != frames * 315) fault = "stream lengths";
    if (!finished && frames % 70 != 0) fault = "a checkpoint between whole seconds";
    told.push_back(frames);
  };
  ASSERT_EQ(recorder_open_sink(m.sink(), RECORDER_FLAG_FAST | GetParam().flag), 0);
  Scripted s;
  for (uint32_t n = 0; n < 223; n++) {
    s.make(n);
    ASSERT_EQ(recorder_capture_frame(s.picture.data(), s.palette.data(), s.sound.data(), s.repeats), 1);
  }
  recorder_close();
  EXPECT_TRUE(m.closed);
  EXPECT_EQ(fault, "");
  EXPECT_EQ(told, (std::vector<uint32_t>{70, 140, 210, 223}));
  EXPECT_EQ(read_index(m.bytes).size(), 446u);
}

// The progress line's count is of the frames written, not handed over: while the file's
// destination holds its writes back, the frames handed over wait in the pipeline (and the
// show's line goes on without waiting for them); once it takes them the count reaches them.
TEST_F(Session, CountIsOfFramesWritten) {
  recorder_set_workers(3);
  MemorySink m;
  ASSERT_EQ(recorder_open_sink(m.sink(), RECORDER_FLAG_FAST), 0);
  m.close_gate();
  Scripted s;
  const uint32_t handed = 4 * PIPELINE_UNIT_FRAMES;
  for (uint32_t n = 0; n < handed; n++) {
    s.make(n);
    ASSERT_EQ(recorder_capture_frame(s.picture.data(), s.palette.data(), s.sound.data(), s.repeats), 1);
  }
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (m.held() == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(m.held(), 1u) << "the writer did not reach the destination";
  EXPECT_EQ(recorder_frame_count(), 0u);
  m.open_gate();
  uint32_t last = 0;
  while (recorder_frame_count() < handed && std::chrono::steady_clock::now() < until) {
    uint32_t now = recorder_frame_count();
    EXPECT_GE(now, last);
    last = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(recorder_frame_count(), handed);
  recorder_close();
  EXPECT_EQ(recorder_frame_count(), handed);
  EXPECT_EQ(read_index(m.bytes).size(), 2u * handed);
}

namespace {

// The rescue's side of a stop that is not answered, in a process of its own (the rescue keeps
// the recorder taken): frames handed over to four workers, then recorder_rescue from this
// thread as the stop guard calls it. With a destination that takes the bytes (and time enough
// for the frames in flight), every frame handed over is in the finished file; with one that
// holds them back (a writer stuck in a write) the rescue gives up after its time and leaves the
// file alone; the writer let go afterwards, the threads end as a close ends them.
void rescue_in_child(bool stuck, int flag) {
  recorder_set_workers(4);
  MemorySink m;
  if (recorder_open_sink(m.sink(), RECORDER_FLAG_FAST | flag) != 0) _exit(2);
  if (stuck) m.close_gate();
  Scripted s;
  const uint32_t handed = stuck ? 6 : 41;
  for (uint32_t n = 0; n < handed; n++) {
    s.make(n);
    recorder_capture_frame(s.picture.data(), s.palette.data(), s.sound.data(), s.repeats);
  }
  auto start = std::chrono::steady_clock::now();
  int closed = recorder_rescue(stuck ? 300 : 60000);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (stuck) {
    if (closed != 0 || seconds > 10 || m.closed) {
      fprintf(stderr, "stuck: closed %d after %.2f s\n", closed, seconds);
      _exit(3);
    }
    m.open_gate();
    uint32_t frames;
    pipeline_close(0, &frames);
    _exit(0);
  }
  std::vector<Chunk> index = read_index(m.bytes);
  if (closed != 1 || recorder_status() != 0 || recorder_frame_count() != handed || !m.closed ||
      index.size() != 2 * handed || u32(m.bytes, 48) != handed) {
    fprintf(stderr, "closed %d status %d frames %u index %zu\n", closed, recorder_status(),
            recorder_frame_count(), index.size());
    _exit(4);
  }
  _exit(0);
}

}  // namespace

TEST(SessionRescue, FinishesTheFramesInFlight) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Format& format : FORMATS)
    EXPECT_EXIT(rescue_in_child(false, format.flag), ::testing::ExitedWithCode(0), "") << format.name;
}

TEST(SessionRescue, LeavesAStuckWriterAlone) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Format& format : FORMATS)
    EXPECT_EXIT(rescue_in_child(true, format.flag), ::testing::ExitedWithCode(0), "") << format.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, SessionFormats, ::testing::ValuesIn(SESSION_CASES), case_name);

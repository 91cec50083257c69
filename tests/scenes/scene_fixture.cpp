// The scene test fixture (see scene_fixture.h).
#include "tests/scenes/scene_fixture.h"

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

#include "audio/voice.h"
#include "core/clock.h"
#include "scenes/scene_services.h"
#include "show/show_headless.h"
#include "support/temp_files.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature, GCC through the macro tested below; defining
// the same empty macro twice is allowed if both apply.
#define SCENE_FIXTURE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SCENE_FIXTURE_ASAN 1
#endif
#ifdef SCENE_FIXTURE_ASAN
// The sanitizer runtime's own count of the bytes its allocator holds (its header is not always
// installed beside the compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace scenetest {

namespace {

constexpr size_t LOG_CAPACITY = 1 << 16;

std::vector<SoundRecord> log;
char loaded_from[32][40];  // the file each sample slot was last loaded from
ShowPass last;             // what the last pass produced

// The observer sees each call on the sample interface and stamps it with the scene and tick. Only
// a load carries the file's name into the record directly; later calls on that id get it from
// loaded_from, so a slot loaded again takes the new name from then on.
void observe(const SoundEvent& e) {
  if (log.size() >= LOG_CAPACITY) return;  // never allocate while a scene runs
  SoundRecord r{};
  // Zeroing the record keeps the last byte of file at 0, which the strncpy calls below rely on for
  // termination.
  const SceneSequencer& q = show_state.sequencer;
  r.scene = int(q.current_scene) + 1;
  r.elapsed = ticks_between(q.scene_start_tick, clock_now());
  r.call = e.call;
  r.id = e.id;
  r.flags = e.flags;
  r.volume = e.volume;
  r.ms = e.ms;
  r.result = e.result;
  if (e.call == SOUND_CALL_LOAD && e.id >= 0 && e.id < 32 && e.name) {
    std::strncpy(loaded_from[e.id], e.name, sizeof loaded_from[e.id] - 1);
    loaded_from[e.id][sizeof loaded_from[e.id] - 1] = 0;
  }
  if (e.call == SOUND_CALL_LOAD && e.name)
    std::strncpy(r.file, e.name, sizeof r.file - 1);
  else if (e.id >= 0 && e.id < 32)
    std::strncpy(r.file, loaded_from[e.id], sizeof r.file - 1);
  log.push_back(r);
}

}  // namespace

std::vector<uint32_t> ticks_of(const std::vector<SoundRecord>& records) {
  std::vector<uint32_t> out;
  for (const SoundRecord& r : records) out.push_back(r.elapsed);
  return out;
}

size_t heap_in_use() {
#ifdef SCENE_FIXTURE_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  // uordblks leaves out blocks that malloc mapped on their own, so hblkhd adds them.
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
#endif
}

void SceneTest::SetUp() {
  log.clear();
  // Reserving the full capacity here means push_back in observe never reallocates, so the log
  // cannot disturb a heap measurement taken around a scene.
  log.reserve(LOG_CAPACITY);
  std::memset(loaded_from, 0, sizeof loaded_from);
  // The observer goes in before the boot, so loads made while the show starts are logged and their
  // slots get names.
  sound_set_observer(observe);
  boot_with_data(DEMO_BUILD_DIR);
}

void SceneTest::TearDown() {
  show_headless_close();  // fonts, the click and the snapshots do not outlive the test
  sound_set_observer(nullptr);
}

void SceneTest::boot_with_data(const std::string& dir) {
  ASSERT_TRUE(show_headless_open(dir.c_str(), show_headless_config())) << "the show did not start";
  // Until a first pass runs, the accessors read the grab's own frame and palette, not pointers
  // left from an earlier boot.
  last = ShowPass{};
  last.frame = show_state.grab.frame;
  last.palette = show_state.grab.shown_palette;
}

std::string SceneTest::empty_data_dir() {
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  std::string dir = test_temp_path("no_data_" + name);
  mkdir(dir.c_str(), 0700);
  return dir;
}

void SceneTest::start_scene(int number) { show_select_scene(number - 1); }

void SceneTest::start_show() { show_select_scene(0); }

int SceneTest::scene() const { return int(show_state.sequencer.current_scene) + 1; }

uint32_t SceneTest::elapsed() const {
  return ticks_between(show_state.sequencer.scene_start_tick, clock_now());
}

int SceneTest::begun(int number) const { return show_state.sequencer.drivers[number - 1].started; }

int SceneTest::pass() { return show_pass(&last); }

// The time is checked before each pass, so the pass at e still runs; if the scene is already
// beyond e, nothing runs.
void SceneTest::run_to(uint32_t e) {
  int s = scene();
  while (scene() == s && elapsed() <= e && pass()) {}
}

// The first pass must come before the test: after start_scene the driver has not begun, and a
// plain while loop would stop at once.
void SceneTest::run_through_end() {
  int s = scene();
  do {
    if (!pass()) break;
  } while (begun(s));
}

// After run_to(655) the next pass is due at 656; stall(20) moves it to 676, and the ticks between
// get no pass.
void SceneTest::stall(uint32_t ticks) {
  for (uint32_t i = 0; i < ticks; i++) clock_step();
}

const uint8_t* SceneTest::frame() const { return last.frame; }

const uint8_t* SceneTest::palette() const { return last.palette; }

const int16_t* SceneTest::sound() const { return last.audio; }

int SceneTest::presented() const { return last.presented; }

uint8_t SceneTest::at(int x, int y) const { return last.frame[y * 320 + x]; }

Rgb SceneTest::entry(int index) const {
  const uint8_t* c = last.palette + index * 3;
  return {c[0], c[1], c[2]};
}

Rgb SceneTest::shown(int x, int y) const { return entry(at(x, y)); }

int SceneTest::count(uint8_t index, int x0, int y0, int x1, int y1) const {
  int n = 0;
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) n += at(x, y) == index;
  return n;
}

int SceneTest::count_range(int lo, int hi, int x0, int y0, int x1, int y1) const {
  int n = 0;
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) n += at(x, y) >= lo && at(x, y) <= hi;
  return n;
}

// Each voice is copied by value, so advancing its position and ramp here leaves the mixer alone.
std::vector<int16_t> SceneTest::voices_continuation(uint32_t n) const {
  std::vector<int16_t> out(n, 0);
  for (MixerVoice v : mixer.voices) {
    if (!v.active) continue;
    const SampleSlot& slot = mixer.slots[v.sample];
    if (!slot.data) continue;
    for (uint32_t i = 0; i < n; i++) {
      if (v.pos >= slot.length) {
        if (!(v.flags & SOUND_FLAG_LOOP)) break;
        v.pos %= slot.length;
      }
      int32_t s = slot.data[v.pos];
      if (v.ramp_left != 0 || v.volume != (VOLUME_UNITY << VOLUME_SHIFT)) s = (s * (v.volume >> 9)) >> 15;
      int32_t sum = s + out[i];
      // Clamping after each voice makes the order matter: 30000, 10000 and -10000 give 32767 and
      // then 22767, not 30000.
      out[i] = int16_t(sum > 32767 ? 32767 : sum < -32768 ? -32768 : sum);
      if (v.ramp_left != 0) {
        v.volume += v.ramp_step;
        if (--v.ramp_left == 0) {
          // Landing exactly on the target drops any rounding left by the steps; a ramp down to 0
          // ends the voice.
          v.volume = v.target << VOLUME_SHIFT;
          if (v.target == 0) break;
        }
      }
      // The step is 16.16 fixed point: with 0x8000 the fraction carries into pos every second
      // frame, so each sample sounds twice.
      v.frac += slot.step & 0xFFFF;
      v.pos += (slot.step >> 16) + (v.frac >> 16);
      v.frac &= 0xFFFF;
    }
  }
  return out;
}

const std::vector<SoundRecord>& SceneTest::sounds() const { return log; }

std::vector<SoundRecord> SceneTest::sounds_of(const char* file, SoundCall call) const {
  std::vector<SoundRecord> out;
  for (const SoundRecord& r : log)
    if (r.call == call && std::strcmp(r.file, file) == 0) out.push_back(r);
  return out;
}

// loaded_from is kept, so calls logged afterwards still find their file names.
void SceneTest::clear_sounds() { log.clear(); }

// The count assertions come first because they return early, which keeps the indexing below within
// both lists.
void SceneTest::expect_loop_course(const char* file, uint32_t start, const std::vector<Fade>& fades) const {
  SCOPED_TRACE(file);
  std::vector<SoundRecord> plays = sounds_of(file, SOUND_CALL_PLAY_EX);
  ASSERT_EQ(plays.size(), 1u) << "one start";
  EXPECT_EQ(plays[0].elapsed, start);
  EXPECT_EQ(plays[0].flags, SOUND_FLAG_LOOP | SOUND_FLAG_NOSTEAL);
  EXPECT_EQ(plays[0].volume, 0) << "it starts silent";
  EXPECT_EQ(plays[0].result, SOUND_OK);
  std::vector<SoundRecord> seen = sounds_of(file, SOUND_CALL_FADE);
  ASSERT_EQ(seen.size(), fades.size());
  for (size_t i = 0; i < fades.size(); i++) {
    EXPECT_EQ(seen[i].elapsed, fades[i].elapsed) << "fade " << i;
    EXPECT_EQ(seen[i].volume, fades[i].volume) << "fade " << i;
    EXPECT_EQ(seen[i].ms, fades[i].ms) << "fade " << i;
  }
}

int SceneTest::snapshot(int slot, const uint8_t** f, const uint8_t** p) const {
  return snapshot_get(slot, f, p);
}

}  // namespace scenetest

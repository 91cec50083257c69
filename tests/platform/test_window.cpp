// The window backend under a real X server (Xvfb): the credits' first page, as the show's pass
// draws it, is shown through the virtual VGA, and a screenshot taken by ffmpeg from the X
// server has every letter at its 4:3-scaled place in its colour.
#include "core/present.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "show/show.h"
#include "show/show_machine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <memory>
#include <vector>

#include "support/temp_files.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Leaves the allocations made meanwhile (on this thread) out of the leak check.
#if defined(__SANITIZE_ADDRESS__)
struct LeakCheckPaused {
  LeakCheckPaused() { __lsan_disable(); }
  ~LeakCheckPaused() { __lsan_enable(); }
};
#else
struct LeakCheckPaused {};
#endif

constexpr int SCREEN_W = 1024, SCREEN_H = 768;
constexpr uint32_t ELAPSED = 100;  // page 0 at full brightness

struct Harness {
  HostState state;
  std::atomic<int> stop;
  std::atomic<int> shown;  // frames presented
  uint8_t frame[64000];    // the picture the show drew
  uint8_t palette[768];    // and its palette
};

Harness harness;

void* show_thread(void*) {
  machine_init(show_machine_config(false, true, false));
  // The show from the credits on, a pass a tick of its own clock as a recording runs it, up to
  // the moment shown; the DAC then holds that pass's palette (the tick hook sends it).
  ShowConfig config{};
  config.recording = 1;
  config.first_scene = SCENE_COUNT - 1;
  config.idle = 1;
  bool opened = chdir(DEMO_BUILD_DIR) == 0 && show_open(config);
  ShowPass pass{};
  bool reached = false;
  while (opened && !reached && show_pass(&pass))
    reached = pass.scene == SCENE_COUNT - 1 && pass.elapsed == ELAPSED && pass.presented;
  EXPECT_TRUE(reached) << "the show did not reach the credits at elapsed " << ELAPSED;
  if (reached) {
    std::memcpy(harness.frame, pass.frame, 64000);
    std::memcpy(harness.palette, pass.palette, 768);
  }
  while (opened && !harness.stop.load()) {
    present_on_tick(harness.frame);  // the same picture again and again, as the live show shows one
    harness.shown.fetch_add(1);
  }
  if (opened) show_close();
  machine_shutdown();
  harness.state.show_done.store(1);
  host_window_wake();
  return nullptr;
}

bool have(const char* tool) {
  std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace

// Both ways of drawing the window: scaled by the renderer (on this X server its GL is a
// software rasterizer), and by our own loop into the window's surface, which the window takes by
// itself where the renderer is such a rasterizer.
class Window : public ::testing::TestWithParam<const char*> {};

TEST_P(Window, CreditsLettersLandAtTheirScaledPlaces) {
  if (!have("Xvfb") || !have("ffmpeg")) GTEST_SKIP() << "Xvfb or ffmpeg not installed";
  harness.stop.store(0);
  harness.shown.store(0);
  harness.state.show_done.store(0);
  setenv("DEMO_WINDOW_DRAW", GetParam(), 1);
  int display = 40 + int((getpid() * 2 + (GetParam()[0] == 'c')) % 200);
  std::string name = ":" + std::to_string(display);
  // The server writes its display number into a pipe once it takes connections.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t server = fork();
  if (server == 0) {
    close(ready[0]);
    std::string screen = std::to_string(SCREEN_W) + "x" + std::to_string(SCREEN_H) + "x24";
    std::string fd = std::to_string(ready[1]);
    execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-displayfd",
           fd.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ready[1]);
  // The number, then a line end, in two writes: the pipe stays open until both have come.
  std::string told;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (told.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd fd{ready[0], POLLIN, 0};
    char got[16];
    ssize_t n = poll(&fd, 1, 1000) > 0 ? read(ready[0], got, sizeof got) : -1;
    if (n == 0) break;  // the server ended
    if (n > 0) told.append(got, size_t(n));
  }
  close(ready[0]);
  ASSERT_NE(told.find('\n'), std::string::npos) << "Xvfb did not start on " << name;
  setenv("DISPLAY", name.c_str(), 1);
  // This X server has no session bus: without an address libdbus would autolaunch one for it
  // (a daemon left behind, and a read buffer of its own that the leak check reports).
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGRTMIN + 4);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // What the display libraries allocate on this thread while the window is up (mesa's GL
  // driver among them, which SDL unloads at the end with blocks only its own data pointed
  // to) is theirs, not ours.
  auto paused = std::make_unique<LeakCheckPaused>();
  ASSERT_EQ(host_window_open(), 1) << "no window on " << name;

  std::string shot = test_temp_path("window_shot.rgb");
  // Once the show has presented a few frames, screenshots until one shows the picture (the
  // window draws it in its own time), for at most a minute.
  std::thread photographer([&] {
    while (harness.shown.load() < 40) usleep(20000);
    std::string command = "ffmpeg -v error -y -f x11grab -video_size " + std::to_string(SCREEN_W) + "x" +
                          std::to_string(SCREEN_H) + " -i " + name +
                          " -frames:v 1 -f rawvideo -pix_fmt rgb24 " + shot;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    do {
      EXPECT_EQ(std::system(command.c_str()), 0);
      std::vector<uint8_t> grabbed = read_bytes(shot);
      bool lit = false;
      for (uint8_t v : grabbed) lit |= v != 0;
      if (lit) break;
      usleep(50000);
    } while (std::chrono::steady_clock::now() < deadline);
    harness.stop.store(1);
  });
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, nullptr, show_thread, nullptr), 0);
  host_window_loop(&harness.state);
  pthread_join(thread, nullptr);
  photographer.join();
  host_window_close();
  host_quit();  // as the program does
  paused.reset();
  kill(server, SIGTERM);

  std::vector<uint8_t> rgb(size_t(SCREEN_W) * SCREEN_H * 3);
  FILE* f = std::fopen(shot.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fread(rgb.data(), 1, rgb.size(), f), rgb.size());
  std::fclose(f);

  // Where the letters are, in the frame and on the screen.
  int fx0 = 320, fy0 = 200;
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++)
      if (harness.frame[y * 320 + x]) fx0 = std::min(fx0, x), fy0 = std::min(fy0, y);
  ASSERT_LT(fx0, 320) << "the credits drew nothing";
  int sx0 = SCREEN_W, sy0 = SCREEN_H;
  for (int y = 0; y < SCREEN_H; y++)
    for (int x = 0; x < SCREEN_W; x++) {
      const uint8_t* p = &rgb[(size_t(y) * SCREEN_W + x) * 3];
      if (p[0] | p[1] | p[2]) sx0 = std::min(sx0, x), sy0 = std::min(sy0, y);
    }
  ASSERT_LT(sx0, SCREEN_W) << "the screenshot is black";
  // A 960x720 window: 3 screen pixels per frame column, 3.6 per frame row (4:3).
  const double scale_x = 960.0 / 320.0, scale_y = 720.0 / 200.0;
  int window_x = sx0 - int(fx0 * scale_x), window_y = sy0 - int(fy0 * scale_y + 0.5);

  // Sample the centre of every frame pixel's scaled block: the letters all, the black sparsely.
  int letters = 0, letters_matched = 0, black = 0, black_matched = 0;
  for (int y = 0; y < 200; y++) {
    for (int x = 0; x < 320; x++) {
      uint8_t v = harness.frame[y * 320 + x];
      if (v == 0 && (x % 5 || y % 5)) continue;
      int sx = window_x + int((x + 0.5) * scale_x), sy = window_y + int((y + 0.5) * scale_y);
      ASSERT_TRUE(sx >= 0 && sy >= 0 && sx < SCREEN_W && sy < SCREEN_H);
      const uint8_t* p = &rgb[(size_t(sy) * SCREEN_W + sx) * 3];
      bool same = true;
      for (int c = 0; c < 3; c++) {
        int dac = harness.palette[v * 3 + c];
        same &= p[c] == ((dac << 2) | (dac >> 4));
      }
      if (v)
        letters++, letters_matched += same;
      else
        black++, black_matched += same;
    }
  }
  ASSERT_GT(letters, 100);
  EXPECT_GE(letters_matched, letters * 99 / 100)
      << letters_matched << " of " << letters << " letter pixels match";
  EXPECT_GE(black_matched, black * 99 / 100) << black_matched << " of " << black << " black pixels match";
}

INSTANTIATE_TEST_SUITE_P(Draw, Window, ::testing::Values("gpu", "cpu"));

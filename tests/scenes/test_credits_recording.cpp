// The whole sequence recorded headless with /REC /FAST: the report lines, and the credits'
// frames as ffmpeg decodes them from the file, compared with the same frames drawn directly.
#include "scenes/scene13.h"

#include "core/clock.h"
#include "core/present.h"
#include "show/sequencer.h"
#include "gfx/palette.h"
#include "platform/machine.h"
#include "support/temp_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// The tick at which the credits begin: each scene takes its duration plus the pass that
// begins it.
uint32_t credits_first_tick() {
  uint32_t tick = 0;
  for (int i = 0; i < SCENE_COUNT - 1; i++) tick += scene_timing_of(i).duration + 1;
  return tick;
}

std::vector<uint8_t> bgr0_of(const uint8_t* frame, const uint8_t* palette) {
  std::vector<uint8_t> out(64000 * 4);
  for (int i = 0; i < 64000; i++) {
    const uint8_t* c = palette + frame[i] * 3;
    out[i * 4 + 0] = uint8_t((c[2] << 2) | (c[2] >> 4));
    out[i * 4 + 1] = uint8_t((c[1] << 2) | (c[1] >> 4));
    out[i * 4 + 2] = uint8_t((c[0] << 2) | (c[0] >> 4));
    out[i * 4 + 3] = 0;
  }
  return out;
}

}  // namespace

TEST(CreditsRecording, WholeSequenceEndsAfterTheCreditsAndDecodesExactly) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg not installed";
  std::string dir = test_temp_dir();
  std::string command = "cd " + dir +
                        " && rm -f credits.avi && DEMO_VIDEO=none DEMO_AUDIO=none " DEMO_BUILD_DIR
                        "/demo /REC credits.avi /FAST </dev/null >credits_report.txt";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_text(dir + "/credits_report.txt"),
            "Enregistrement credits.avi : termine\n24975 images, 356,78 s\n");

  // Frames of each page, its fades and the very last frame (even elapsed values: the scene
  // draws every second tick).
  const uint32_t elapsed[] = {10, 100, 312, 400, 700, 964};
  const uint32_t first = credits_first_tick();
  ASSERT_EQ(first, 24008u);
  std::string select;
  for (uint32_t e : elapsed)
    select += (select.empty() ? "" : "+") + std::string("eq(n\\,") + std::to_string(first + e) + ")";
  std::string decode = "ffmpeg -v error -i " + dir + "/credits.avi -vf \"select='" + select +
                       "'\" -vsync 0 -f rawvideo -pix_fmt bgr0 - 2>" + dir + "/credits_ffmpeg.txt";
  FILE* pipe = popen(decode.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<uint8_t> decoded;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    decoded.insert(decoded.end(), buffer, buffer + n);
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_EQ(read_text(dir + "/credits_ffmpeg.txt"), "") << "ffmpeg warned";
  ASSERT_EQ(decoded.size(), std::size(elapsed) * 64000u * 4u);

  MachineConfig config{};
  config.simulated = true;
  machine_init(config);
  alloc_back_buffer();
  clock_start();
  scene13_begin();
  for (size_t k = 0; k < std::size(elapsed); k++) {
    scene13_frame(elapsed[k], 1, 0);
    std::vector<uint8_t> expected = bgr0_of(back_buffer, palette_current());
    int differing = 0;
    for (size_t i = 0; i < expected.size(); i++) differing += expected[i] != decoded[k * expected.size() + i];
    EXPECT_EQ(differing, 0) << "frame at elapsed " << elapsed[k];
  }
  scene13_end();
}

// The whole sequence recorded headless with /REC /FAST: the report lines, and the credits'
// frames as ffmpeg decodes them from the file, compared with the same passes of the show run
// from the credits on (the show's pass on the simulated PC, as a recording runs it).
#include "platform/vga.h"
#include "show/show_headless.h"
#include "show/show_main.h"
#include "support/temp_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

std::vector<uint8_t> bgr0_of(const uint8_t* frame, const uint8_t* palette) {
  std::vector<uint8_t> out(64000 * 4);
  for (int i = 0; i < 64000; i++) {
    const uint8_t* c = palette + frame[i] * 3;
    out[i * 4 + 0] = vga_dac_to_8bit(c[2]);
    out[i * 4 + 1] = vga_dac_to_8bit(c[1]);
    out[i * 4 + 2] = vga_dac_to_8bit(c[0]);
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
  char frames[64];
  format_frame_report(show_passes_from(0), frames, sizeof frames);
  EXPECT_EQ(read_text(dir + "/credits_report.txt"),
            std::string("Enregistrement credits.avi : termine\n") + frames);

  // Frames of each page, its fades and the very last frame (even elapsed values: the scene
  // draws every second tick).
  const int credits = SCENE_COUNT - 1;
  const uint32_t elapsed[] = {10, 100, 312, 400, 700, 964};
  const uint32_t first = show_scene_first_pass(credits);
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

  ShowConfig config = show_headless_config();
  config.first_scene = credits;
  ASSERT_TRUE(show_headless_open(DEMO_BUILD_DIR, config));
  ShowPass pass;
  size_t k = 0;
  while (k < std::size(elapsed) && show_pass(&pass)) {
    if (pass.scene != credits || pass.elapsed != elapsed[k]) continue;
    EXPECT_TRUE(pass.presented) << "elapsed " << elapsed[k];
    std::vector<uint8_t> expected = bgr0_of(pass.frame, pass.palette);
    int differing = 0;
    for (size_t i = 0; i < expected.size(); i++) differing += expected[i] != decoded[k * expected.size() + i];
    EXPECT_EQ(differing, 0) << "frame at elapsed " << elapsed[k];
    k++;
  }
  show_headless_close();
  EXPECT_EQ(k, std::size(elapsed)) << "the show ended before the credits' last frame";
}

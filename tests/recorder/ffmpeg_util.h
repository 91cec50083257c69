// Running ffprobe and ffmpeg on a recording and checking what they report and decode.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/temp_files.h"

namespace rectest {

// ffmpeg's note that a plain PCM format header carries no channel mask: what the file's fixed
// audio header is, not a fault in the data.
inline std::string without_layout_note(std::string errors) {
  const std::string note = "Guessed Channel Layout for Input Stream #0.1 : mono\n";
  for (size_t at; (at = errors.find(note)) != std::string::npos;) errors.erase(at, note.size());
  return errors;
}

inline bool have_ffmpeg() {
  return system("command -v ffmpeg >/dev/null 2>&1 && command -v ffprobe >/dev/null 2>&1") == 0;
}

// Runs a shell command, returns its standard output; its standard error goes to *errors.
inline std::string run(const std::string& command, std::string* errors, int* status) {
  std::string err_path = test_temp_path("command_errors.txt");
  FILE* p = popen((command + " 2>" + err_path).c_str(), "r");
  std::string out;
  if (p) {
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    *status = pclose(p);
  } else {
    *status = -1;
  }
  *errors = read_text(err_path);
  remove(err_path.c_str());
  if (errors->size() > 600) errors->resize(600);  // the first complaints tell enough
  return out;
}

// The two streams as ffprobe sees them: 320x200 ZMBV at 70 fps, 22050 Hz mono 16-bit PCM.
inline void check_streams(const std::string& path, unsigned frames) {
  std::string errors;
  int status;
  std::string out =
      run("ffprobe -v error -count_frames -show_entries "
          "stream=codec_type,codec_name,width,height,r_frame_rate,sample_rate,channels,"
          "nb_read_frames -of compact=p=0:nk=0 '" +
              path + "'",
          &errors, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(errors, "");
  EXPECT_NE(
      out.find("codec_name=zmbv|codec_type=video|width=320|height=200|r_frame_rate=70/1|nb_read_frames=" +
               std::to_string(frames)),
      std::string::npos)
      << out;
  EXPECT_NE(out.find("codec_name=pcm_s16le|codec_type=audio|sample_rate=22050|channels=1"), std::string::npos)
      << out;
}

inline void check_video(const std::string& path, const std::vector<std::vector<uint8_t>>& expected) {
  std::string errors;
  int status;
  std::string out = run("ffmpeg -nostdin -v warning -i '" + path +
                            "' -map 0:v -fps_mode passthrough -f rawvideo -pix_fmt bgr0 -",
                        &errors, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(without_layout_note(errors), "");  // not even a warning
  ASSERT_EQ(out.size(), expected.size() * 256000);
  for (size_t f = 0; f < expected.size(); f++) {
    const uint8_t* got = reinterpret_cast<const uint8_t*>(out.data()) + f * 256000;
    size_t first_bad = 256000;
    for (size_t i = 0; i < 256000; i++) {
      // bgr0 leaves the fourth byte to the decoder; only blue, green and red carry the picture.
      if ((i & 3) != 3 && got[i] != expected[f][i]) {
        first_bad = i;
        break;
      }
    }
    ASSERT_EQ(first_bad, 256000u) << "frame " << f << " pixel " << first_bad / 4 << " got "
                                  << int(got[first_bad]) << " expected " << int(expected[f][first_bad]);
  }
}

inline void check_audio(const std::string& path, const std::vector<int16_t>& expected) {
  std::string errors;
  int status;
  std::string out = run("ffmpeg -nostdin -v warning -i '" + path + "' -map 0:a -f s16le -acodec pcm_s16le -",
                        &errors, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(without_layout_note(errors), "");
  ASSERT_EQ(out.size(), expected.size() * 2);
  EXPECT_EQ(0, memcmp(out.data(), expected.data(), out.size()));
}

}  // namespace rectest

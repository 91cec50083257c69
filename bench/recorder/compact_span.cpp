// compact_span: the compact recording's encoder on a span of the show's own frames, on one
// thread. The show runs headless on the simulated PC (the recording variant, from its first
// scene) and each frame of the span is encoded as the recorder's compact format does (a key
// frame at the span's first and every 300 after it). Prints the frames, the video bytes, the
// encoding's time (this thread's processor time) and the passes' time.
//
//   compact_span [--from P] [--passes N] [--raw FILE] [--avi FILE]
//
// --from and --passes choose the span (by default the whole show). --raw writes its frames as
// ffmpeg reads raw pal8 video (64000 indices and a 1024-byte palette of 0xAARRGGBB words,
// little-endian, a frame); --avi writes the chunks in an AVI file with the show's sound, as a
// recording does (relative paths are taken from the data folder, where the show runs).
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/vga.h"
#include "recorder/avi.h"
#include "recorder/zmbv_compact.h"
#include "show/show_headless.h"

namespace {

double thread_seconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void write_raw(FILE* f, const uint8_t* frame8, const uint8_t* palette6) {
  uint8_t palette[1024];
  for (int i = 0; i < 256; i++) {
    palette[i * 4 + 0] = vga_dac_to_8bit(palette6[i * 3 + 2]);
    palette[i * 4 + 1] = vga_dac_to_8bit(palette6[i * 3 + 1]);
    palette[i * 4 + 2] = vga_dac_to_8bit(palette6[i * 3 + 0]);
    palette[i * 4 + 3] = 255;
  }
  std::fwrite(frame8, 1, ZMBV_COMPACT_PIXELS, f);
  std::fwrite(palette, 1, sizeof palette, f);
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t from = 0, passes = UINT32_MAX;
  const char* raw_path = nullptr;
  const char* avi_path = nullptr;
  for (int at = 1; at < argc; at++) {
    std::string a = argv[at];
    bool more = at + 1 < argc;
    if (a == "--from" && more) {
      from = uint32_t(std::strtoul(argv[++at], nullptr, 10));
    } else if (a == "--passes" && more) {
      passes = uint32_t(std::strtoul(argv[++at], nullptr, 10));
    } else if (a == "--raw" && more) {
      raw_path = argv[++at];
    } else if (a == "--avi" && more) {
      avi_path = argv[++at];
    } else {
      std::fprintf(stderr, "usage: compact_span [--from P] [--passes N] [--raw FILE] [--avi FILE]\n");
      return 2;
    }
  }
  ZmbvCompactEncoder e;
  if (!zmbv_compact_init(&e)) {
    std::fprintf(stderr, "compact_span: out of memory\n");
    return 1;
  }
  if (!show_headless_open(DEMO_DATA_DIR, show_headless_config())) {
    std::fprintf(stderr, "compact_span: cannot start the show\n");
    return 1;
  }
  FILE* raw = raw_path ? std::fopen(raw_path, "wb") : nullptr;
  if (raw_path && !raw) return 1;
  if (avi_path) {
    if (avi_open(avi_path) != 0) return 1;
    avi_write_headers(8);
  }
  uint64_t video_bytes = 0;
  uint32_t frames = 0;
  double encoding = 0, passing = 0;
  ShowPass out;
  for (uint32_t pass = 0; pass < from || pass - from < passes; pass++) {
    double t0 = thread_seconds();
    if (!show_pass(&out)) break;
    double t1 = thread_seconds();
    passing += t1 - t0;
    if (pass < from) continue;
    bool key = frames % ZMBV_KEY_INTERVAL == 0;
    uint32_t size = zmbv_compact_encode_frame(&e, out.frame, out.palette, 256, key);
    encoding += thread_seconds() - t1;
    if (size == 0) {
      std::fprintf(stderr, "compact_span: zlib failed\n");
      return 1;
    }
    if (raw) write_raw(raw, out.frame, out.palette);
    if (avi_path) {
      avi_write_video_chunk(e.chunk, size, key);
      avi_write_chunk("01wb", out.audio, AVI_AUDIO_CHUNK_BYTES, AVI_FLAG_KEY_FRAME);
    }
    video_bytes += size;
    frames++;
  }
  show_headless_close();
  zmbv_compact_free(&e);
  if (raw) std::fclose(raw);
  if (avi_path && avi_finish(frames, frames * AVI_AUDIO_SAMPLES_PER_FRAME) != frames) return 1;
  std::printf("frames %u video_bytes %llu encode_s %.3f passes_s %.3f\n", frames,
              static_cast<unsigned long long>(video_bytes), encoding, passing);
  return 0;
}

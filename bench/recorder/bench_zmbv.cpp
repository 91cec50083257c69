// ZMBV encoding speed and size on a representative sequence (black, full-screen scrolling noise
// texture, whole-screen palette fades, text appearing on black), against ffmpeg's own ZMBV
// encoder on the same 32-bit frames in the same run. Each benchmark encodes its whole sequence
// on one encoder through the AVI writer (palette conversion included) per iteration and reports:
//   fps              our frames encoded per second
//   bytes_per_frame  our mean 00dc data size
//   ffmpeg_fps       ffmpeg's frames per second on the same frames (its start-up and raw input
//                    reading subtracted, measured with a rawvideo pass of the same frames)
//   ffmpeg_bytes_per_frame, speed_ratio (fps / ffmpeg_fps), size_ratio (ours / ffmpeg's)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "recorder/avi.h"
#include "recorder/zmbv.h"

namespace {

constexpr int SEGMENT_FRAMES = 140;

struct Frame {
  std::vector<uint8_t> pixels;   // 64000 indices
  std::vector<uint8_t> palette;  // 768 6-bit values
};

uint32_t hash(uint32_t v) {
  v ^= v >> 16;
  v *= 0x7feb352du;
  v ^= v >> 15;
  v *= 0x846ca68bu;
  v ^= v >> 16;
  return v;
}

std::vector<uint8_t> base_palette() {
  std::vector<uint8_t> p(768);
  for (int i = 0; i < 256; i++) {
    p[i * 3] = uint8_t((i * 3) & 63);
    p[i * 3 + 1] = uint8_t((i / 4) & 63);
    p[i * 3 + 2] = uint8_t((255 - i) / 4);
  }
  return p;
}

std::vector<Frame> make_sequence(const std::string& name) {
  std::vector<Frame> frames(SEGMENT_FRAMES);
  std::vector<uint8_t> texture(256 * 256);
  for (int i = 0; i < 256 * 256; i++) texture[i] = uint8_t(64 + hash(uint32_t(i)) % 160);
  for (int t = 0; t < SEGMENT_FRAMES; t++) {
    Frame& f = frames[t];
    f.pixels.assign(64000, 0);
    f.palette = base_palette();
    if (name == "noise") {
      // A noise texture scrolling diagonally: every pixel of every frame moves.
      for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++)
          f.pixels[y * 320 + x] = texture[((y + t) & 255) * 256 + ((x + 3 * t) & 255)];
    } else if (name == "fade") {
      // A still picture whose whole palette fades out and back in.
      for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) f.pixels[y * 320 + x] = uint8_t(64 + ((x * x + y * 7) >> 4) % 160);
      int level = t < 70 ? 63 - t * 63 / 69 : (t - 70) * 63 / 69;
      for (auto& c : f.palette) c = uint8_t(c * level / 63);
    } else if (name == "text") {
      // Typewriter text on black: one more 8x8 glyph per frame.
      for (int g = 0; g <= t; g++) {
        int col = g % 36, row = g / 36;
        for (int y = 0; y < 8; y++)
          for (int x = 0; x < 8; x++)
            if (hash(uint32_t(g * 64 + y * 8 + x)) % 3 == 0)
              f.pixels[(20 + row * 12 + y) * 320 + 16 + col * 8 + x] = 255;
      }
    }  // "black" stays black
  }
  return frames;
}

std::vector<uint8_t> to_bgr0(const Frame& f) {
  std::vector<uint8_t> out(256000);
  for (int p = 0; p < 64000; p++)
    for (int c = 0; c < 3; c++) {
      uint32_t v = f.palette[f.pixels[p] * 3 + c];
      out[p * 4 + 2 - c] = uint8_t(v << 2 | v >> 4);
    }
  return out;
}

// Seconds of wall time ffmpeg reports for a command (its -benchmark "rtime"), or -1.
double ffmpeg_rtime(const std::string& args) {
  std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel info -benchmark " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char line[512];
  double rtime = -1;
  while (fgets(line, sizeof line, p)) {
    const char* r = strstr(line, "rtime=");
    if (r) rtime = atof(r + 6);
  }
  pclose(p);
  return rtime;
}

struct FfmpegResult {
  double fps;
  double bytes_per_frame;
};

FfmpegResult ffmpeg_reference(const std::string& name, const std::vector<Frame>& frames) {
  static std::map<std::string, FfmpegResult> cache;
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  FfmpegResult result{0, 0};
  std::string dir = getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp";
  std::string raw = dir + "/bench_zmbv_" + name + ".bgr0";
  std::string avi = dir + "/bench_zmbv_" + name + "_ffmpeg.avi";
  FILE* f = fopen(raw.c_str(), "wb");
  if (f) {
    for (const Frame& fr : frames) {
      std::vector<uint8_t> b = to_bgr0(fr);
      fwrite(b.data(), 1, b.size(), f);
    }
    fclose(f);
    std::string input = "-f rawvideo -pix_fmt bgr0 -s 320x200 -r 70 -i " + raw;
    double best_encode = 1e9, best_base = 1e9;
    for (int run = 0; run < 3; run++) {
      double enc = ffmpeg_rtime(input + " -c:v zmbv -y " + avi);
      double base = ffmpeg_rtime(input + " -c:v rawvideo -f null -");
      if (enc > 0 && enc < best_encode) best_encode = enc;
      if (base >= 0 && base < best_base) best_base = base;
    }
    double encode = best_encode - (best_base < best_encode ? best_base : 0);
    if (encode > 0 && best_encode < 1e9) result.fps = frames.size() / encode;
    FILE* a = fopen(avi.c_str(), "rb");
    if (a) {
      // Sum of the video chunk sizes, read from the index at the end of ffmpeg's file.
      std::vector<uint8_t> file;
      uint8_t buf[65536];
      size_t n;
      while ((n = fread(buf, 1, sizeof buf, a)) > 0) file.insert(file.end(), buf, buf + n);
      fclose(a);
      uint64_t total = 0;
      uint32_t count = 0;
      for (size_t i = 12; i + 8 <= file.size();) {
        uint32_t size = uint32_t(file[i + 4]) | uint32_t(file[i + 5]) << 8 | uint32_t(file[i + 6]) << 16 |
                        uint32_t(file[i + 7]) << 24;
        if (memcmp(&file[i], "LIST", 4) == 0) {
          i += 12;
          continue;
        }
        if (memcmp(&file[i], "00dc", 4) == 0) {
          total += size;
          count++;
        }
        i += 8 + size + (size & 1);
      }
      if (count) result.bytes_per_frame = double(total) / count;
    }
    remove(avi.c_str());
    remove(raw.c_str());
  }
  cache[name] = result;
  return result;
}

void encode_sequence(benchmark::State& state, const std::string& name) {
  std::vector<Frame> frames;
  if (name == "mixed") {
    for (const char* part : {"black", "noise", "fade", "text"}) {
      std::vector<Frame> seg = make_sequence(part);
      frames.insert(frames.end(), seg.begin(), seg.end());
    }
  } else {
    frames = make_sequence(name);
  }
  std::string dir = getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp";
  std::string path = dir + "/bench_zmbv_ours.avi";
  ZmbvEncoder encoder{};
  ByteBuffer chunk{};
  if (!zmbv_alloc(&encoder)) {
    state.SkipWithError("out of memory");
    return;
  }
  uint64_t bytes = 0, encoded = 0;
  for (auto _ : state) {
    if (avi_open(path.c_str()) != 0) {
      state.SkipWithError("cannot create the output file");
      break;
    }
    avi_write_headers();
    uint32_t n = 0;
    const Frame* last = nullptr;
    for (const Frame& f : frames) {
      const bool key = n % ZMBV_KEY_INTERVAL == 0;
      ZmbvPicture before{};
      if (last) before = ZmbvPicture{last->pixels.data(), last->palette.data(), 256};
      byte_buffer_clear(&chunk);
      zmbv_encode_picture(&encoder, n, ZmbvPicture{f.pixels.data(), f.palette.data(), 256},
                          key ? nullptr : &before, key, &chunk);
      avi_write_video_chunk(chunk.data, chunk.size, key);
      bytes += chunk.size;
      last = &f;
      n++;
    }
    avi_finish(n, 0);
    encoded += n;
  }
  zmbv_free(&encoder);
  byte_buffer_free(&chunk);
  remove(path.c_str());
  state.counters["fps"] = benchmark::Counter(double(encoded), benchmark::Counter::kIsRate);
  state.counters["bytes_per_frame"] = encoded ? double(bytes) / double(encoded) : 0;
  if (system("command -v ffmpeg >/dev/null 2>&1") == 0) {
    FfmpegResult ff = ffmpeg_reference(name, frames);
    state.counters["ffmpeg_fps"] = ff.fps;
    state.counters["ffmpeg_bytes_per_frame"] = ff.bytes_per_frame;
    // The ratio of rates: our frames per second over ffmpeg's.
    state.counters["speed_ratio"] =
        benchmark::Counter(ff.fps > 0 ? double(encoded) / ff.fps : 0, benchmark::Counter::kIsRate);
    state.counters["size_ratio"] =
        ff.bytes_per_frame > 0 && encoded ? double(bytes) / encoded / ff.bytes_per_frame : 0;
  }
}

}  // namespace

BENCHMARK_CAPTURE(encode_sequence, black, std::string("black"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode_sequence, noise, std::string("noise"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode_sequence, fade, std::string("fade"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode_sequence, text, std::string("text"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode_sequence, mixed, std::string("mixed"))->Unit(benchmark::kMillisecond);

// compact_intervals: the compact recording's encoder on the show's own frames, its key-frame
// intervals encoded by a number of threads side by side, as a parallel recorder would run them.
// The show runs headless on the simulated PC (the recording variant, from its first scene) on
// this thread and hands each interval of 300 frames (indices, palette, level 256) to the next
// free encoder thread, at most twice as many intervals in flight as threads (or --in-flight);
// the chunks are put back in order. Prints the frames, the video bytes, the wall time of the whole (the
// passes and the encoding), the threads' summed encoding time, and the passes alone.
//
//   compact_intervals [--threads N] [--from P] [--passes N] [--raw FILE] [--avi FILE]
//                     [--in-flight N] [--each]
//
// --from and --passes choose a span of passes (by default the whole show); its first frame is
// a key frame. --raw writes the span's frames as ffmpeg reads raw pal8 video (64000 indices and
// a 1024-byte palette of 0xAARRGGBB words, little-endian, a frame); --avi writes the chunks in
// an AVI file with the show's sound, as a recording does, to be checked against the default
// (relative paths are taken from the data folder, where the show runs);
// --each prints every interval's encoding time and bytes on standard error.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/vga.h"
#include "recorder/avi.h"
#include "recorder/zmbv_compact.h"
#include "show/show_headless.h"

namespace {

constexpr uint32_t FRAME_BYTES = ZMBV_COMPACT_PIXELS + ZMBV_COMPACT_PALETTE_BYTES;

struct Interval {
  uint32_t index;
  std::vector<uint8_t> frames;  // FRAME_BYTES a frame: indices, then palette
  std::vector<int16_t> sound;   // 315 samples a frame
  uint32_t count = 0;
  ZmbvCompactChunks chunks{};
  double seconds = 0;  // encoding time
  bool done = false;
};

struct Queue {
  std::mutex lock;
  std::condition_variable changed;
  std::deque<Interval*> waiting;
  bool closed = false;
};

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void worker(Queue* q) {
  ZmbvCompactEncoder e;
  if (!zmbv_compact_init(&e)) {
    std::fprintf(stderr, "compact_intervals: out of memory\n");
    std::exit(1);
  }
  std::vector<ZmbvCompactFrame> frames;
  for (;;) {
    Interval* job;
    {
      std::unique_lock<std::mutex> hold(q->lock);
      q->changed.wait(hold, [&] { return q->closed || !q->waiting.empty(); });
      if (q->waiting.empty()) break;
      job = q->waiting.front();
      q->waiting.pop_front();
    }
    double t0 = now();
    frames.resize(job->count);
    for (uint32_t i = 0; i < job->count; i++)
      frames[i] = {&job->frames[i * FRAME_BYTES], &job->frames[i * FRAME_BYTES + ZMBV_COMPACT_PIXELS], 256};
    if (!zmbv_compact_encode_interval(&e, frames.data(), job->count, &job->chunks)) {
      std::fprintf(stderr, "compact_intervals: out of memory\n");
      std::exit(1);
    }
    job->seconds = now() - t0;
    std::lock_guard<std::mutex> hold(q->lock);
    job->done = true;
    q->changed.notify_all();
  }
  zmbv_compact_free(&e);
}

void write_raw(FILE* f, const uint8_t* frame) {
  uint8_t palette[1024];
  for (int i = 0; i < 256; i++) {
    palette[i * 4 + 0] = vga_dac_to_8bit(frame[ZMBV_COMPACT_PIXELS + i * 3 + 2]);
    palette[i * 4 + 1] = vga_dac_to_8bit(frame[ZMBV_COMPACT_PIXELS + i * 3 + 1]);
    palette[i * 4 + 2] = vga_dac_to_8bit(frame[ZMBV_COMPACT_PIXELS + i * 3 + 0]);
    palette[i * 4 + 3] = 255;
  }
  std::fwrite(frame, 1, ZMBV_COMPACT_PIXELS, f);
  std::fwrite(palette, 1, sizeof palette, f);
}

}  // namespace

int main(int argc, char** argv) {
  unsigned threads = 1;
  uint32_t from = 0, passes = UINT32_MAX;
  const char* raw_path = nullptr;
  const char* avi_path = nullptr;
  bool each = false;
  unsigned in_flight = 0;
  for (int at = 1; at < argc; at++) {
    std::string a = argv[at];
    bool more = at + 1 < argc;
    if (a == "--threads" && more) {
      threads = unsigned(std::atoi(argv[++at]));
    } else if (a == "--from" && more) {
      from = uint32_t(std::strtoul(argv[++at], nullptr, 10));
    } else if (a == "--passes" && more) {
      passes = uint32_t(std::strtoul(argv[++at], nullptr, 10));
    } else if (a == "--raw" && more) {
      raw_path = argv[++at];
    } else if (a == "--avi" && more) {
      avi_path = argv[++at];
    } else if (a == "--in-flight" && more) {
      in_flight = unsigned(std::atoi(argv[++at]));
    } else if (a == "--each") {
      each = true;
    } else {
      std::fprintf(
          stderr,
          "usage: compact_intervals [--threads N] [--from P] [--passes N] [--raw FILE] [--avi FILE]\n");
      return 2;
    }
  }
  if (threads < 1) threads = 1;
  if (in_flight < threads) in_flight = 2 * threads;
  if (!show_headless_open(DEMO_DATA_DIR, show_headless_config())) {
    std::fprintf(stderr, "compact_intervals: cannot start the show\n");
    return 1;
  }
  FILE* raw = raw_path ? std::fopen(raw_path, "wb") : nullptr;
  if (raw_path && !raw) return 1;
  if (avi_path) {
    if (avi_open(avi_path) != 0) return 1;
    avi_write_headers(8);
  }

  Queue q;
  std::vector<std::thread> pool;
  for (unsigned i = 0; i < threads; i++) pool.emplace_back(worker, &q);
  std::deque<Interval*> in_order;
  uint64_t video_bytes = 0;
  uint32_t frames = 0;
  double encoding = 0, passing = 0;
  // Writes (and forgets) the finished intervals at the front, in order; with `all` waits for
  // every one.
  auto drain = [&](bool all, size_t keep) {
    while (!in_order.empty()) {
      Interval* front = in_order.front();
      {
        std::unique_lock<std::mutex> hold(q.lock);
        if (!front->done && !all && in_order.size() <= keep) break;
        q.changed.wait(hold, [&] { return front->done; });
      }
      encoding += front->seconds;
      if (each)
        std::fprintf(stderr, "interval %u %.3f s %u bytes\n", front->index, front->seconds,
                     front->chunks.size);
      video_bytes += front->chunks.size;
      for (uint32_t i = 0; i < front->chunks.count; i++) {
        uint32_t start = i ? front->chunks.ends[i - 1] : 0;
        if (avi_path) {
          avi_write_video_chunk(front->chunks.data + start, front->chunks.ends[i] - start, i == 0);
          avi_write_chunk("01wb", &front->sound[i * 315], AVI_AUDIO_CHUNK_BYTES, AVI_FLAG_KEY_FRAME);
        }
      }
      zmbv_compact_chunks_free(&front->chunks);
      delete front;
      in_order.pop_front();
    }
  };

  double start = now();
  Interval* filling = nullptr;
  uint32_t pass = 0, intervals = 0;
  ShowPass out;
  for (; pass < from + passes; pass++) {
    double t0 = now();
    if (!show_pass(&out)) break;
    passing += now() - t0;
    if (pass < from) continue;
    if (!filling) {
      filling = new Interval;
      filling->index = intervals++;
      filling->frames.resize(size_t(ZMBV_KEY_INTERVAL) * FRAME_BYTES);
      filling->sound.resize(size_t(ZMBV_KEY_INTERVAL) * 315);
    }
    uint8_t* at = &filling->frames[size_t(filling->count) * FRAME_BYTES];
    std::memcpy(at, out.frame, ZMBV_COMPACT_PIXELS);
    std::memcpy(at + ZMBV_COMPACT_PIXELS, out.palette, ZMBV_COMPACT_PALETTE_BYTES);
    std::memcpy(&filling->sound[filling->count * 315], out.audio, 630);
    if (raw) write_raw(raw, at);
    frames++;
    if (++filling->count == ZMBV_KEY_INTERVAL) {
      drain(false, in_flight);
      std::lock_guard<std::mutex> hold(q.lock);
      in_order.push_back(filling);
      q.waiting.push_back(filling);
      q.changed.notify_all();
      filling = nullptr;
    }
  }
  if (filling) {
    std::lock_guard<std::mutex> hold(q.lock);
    in_order.push_back(filling);
    q.waiting.push_back(filling);
    q.changed.notify_all();
  }
  drain(true, 0);
  {
    std::lock_guard<std::mutex> hold(q.lock);
    q.closed = true;
    q.changed.notify_all();
  }
  for (std::thread& t : pool) t.join();
  double wall = now() - start;
  show_headless_close();
  if (raw) std::fclose(raw);
  if (avi_path) avi_finish(frames, frames * 315);
  std::printf("frames %u threads %u video_bytes %llu wall_s %.3f encode_s %.3f passes_s %.3f\n", frames,
              threads, static_cast<unsigned long long>(video_bytes), wall, encoding, passing);
  return 0;
}

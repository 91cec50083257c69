// The host's audio output for the virtual sound card: a device (from the installed backend)
// or the caller-driven pull device, fed through a lock-free single-producer ring with
// fill-trimmed linear resampling; a WAV file written frame for frame, its header made true in
// place every second of sound and after a failed write; or nothing. Registers itself as the
// card's sink (platform/sb16.h); leans on the C library's file I/O.
#include "platform/host_audio.h"

#include "platform/host_files.h"
#include "platform/machine.h"
#include "platform/sb16.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint32_t RING_FRAMES = 8192;  // power of two
constexpr uint32_t RING_MASK = RING_FRAMES - 1;
constexpr uint32_t INPUT_RATE = 22050;
constexpr int32_t TARGET_FILL = 512;     // about 23 ms kept queued in the ring (at least)
constexpr int32_t MAX_AHEAD = 590;       // at 50 ms queued the ring is cut back to target
constexpr int32_t MAX_TRIM_PPM = 10000;  // the ratio moves at most 1 %
constexpr int DEVICE_BUFFER = 256;       // device frames per callback
constexpr uint32_t DEVICE_CHUNK = 128;   // most card frames per hand-over to the ring

struct HostAudio {
  int output;
  bool sink_registered;
  // Device.
  const HostAudioDevice* backend;  // installed by the program
  const HostAudioDevice* device;   // the backend while its device is open
  int device_rate;
  int device_channels;
  int16_t ring[RING_FRAMES];
  std::atomic<uint32_t> head;  // written by the card
  std::atomic<uint32_t> tail;  // written by the callback
  std::atomic<uint32_t> input_rate;
  // Callback-only state.
  bool primed;
  uint32_t frac;          // 0.32 position between ring[tail] and ring[tail + 1]
  int32_t fill_avg;       // 24.8 smoothed fill
  int32_t target_fill;    // frames the trim aims at
  int64_t trim_integral;  // 48.16 ppm
  // File.
  int file = -1;         // descriptor, -1 when none
  bool file_regular;     // a plain file, whose header is made true as it goes
  uint32_t file_frames;  // frames handed over
  uint32_t file_held;    // frames the header counts (after a failed write: those the file holds)
  uint32_t file_rate;
  uint8_t file_buffer[8192];
  uint32_t file_used;
  int file_error;          // why the file could not be made (host_file_error_text), 0 if it was
  bool file_write_failed;  // a write failed once: told on stderr, the rest dropped
  char file_failure[320];  // that message, made at open (no formatting in a signal handler)
  // Statistics.
  std::atomic<uint64_t> frames_in;
  std::atomic<uint64_t> frames_out;
  std::atomic<uint64_t> frames_taken;
  std::atomic<uint32_t> underruns;
  std::atomic<uint32_t> dropped;
  std::atomic<int32_t> fill;
  std::atomic<int32_t> correction_ppm;
};

HostAudio host;

void put_u32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// The 44-byte header of a mono 16-bit PCM file of `frames` frames.
void wav_header(uint8_t* h, uint32_t frames, uint32_t rate) {
  uint32_t data = frames * 2;
  std::memcpy(h, "RIFF", 4);
  put_u32(h + 4, 36 + data);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put_u32(h + 16, 16);
  h[20] = 1;
  h[21] = 0;  // PCM
  h[22] = 1;
  h[23] = 0;  // mono
  put_u32(h + 24, rate);
  put_u32(h + 28, rate * 2);
  h[32] = 2;
  h[33] = 0;  // block align
  h[34] = 16;
  h[35] = 0;  // bits
  std::memcpy(h + 36, "data", 4);
  put_u32(h + 40, data);
}

// The card may run inside the backplane's wake-up signal, so the file is written with plain
// write(2), pwrite(2), fstat(2) and ftruncate(2) from a static buffer: nothing here allocates or
// takes a stdio lock.

// The header in place for `frames` frames; no byte goes past what the file holds.
void write_header(uint32_t frames) {
  uint8_t h[44];
  wav_header(h, frames, host.file_rate);
  if (::pwrite(host.file, h, sizeof h, 0) != ssize_t(sizeof h)) {
    // Nothing more can be done for a file that refuses its header.
  }
}

// After a failed write (a full disk, a file size limit): the header made true for the whole
// frames the file holds, and a half frame at its end cut off.
void salvage_file() {
  struct stat st;
  if (!host.file_regular || ::fstat(host.file, &st) != 0 || st.st_size < 44) return;
  uint64_t frames = (uint64_t(st.st_size) - 44) / 2;
  if (frames > host.file_frames) frames = host.file_frames;
  host.file_held = uint32_t(frames);
  if (uint64_t(st.st_size) != 44 + 2 * frames && ::ftruncate(host.file, off_t(44 + 2 * frames)) != 0) {
    // The odd byte stays; the header below does not count it.
  }
  write_header(host.file_held);
}

void flush_file() {
  uint32_t done = 0;
  while (done < host.file_used && !host.file_write_failed) {
    ssize_t n = ::write(host.file, host.file_buffer + done, host.file_used - done);
    if (n <= 0) {
      // Said once; the show runs on and the file keeps what was written.
      host.file_write_failed = true;
      if (::write(STDERR_FILENO, host.file_failure, std::strlen(host.file_failure)) < 0) {}
      salvage_file();
      break;
    }
    done += uint32_t(n);
  }
  host.file_used = 0;
}

// Every second of sound the frames so far reach the file and its header counts them, so that a
// file whose process was killed plays up to there.
void checkpoint_file() {
  flush_file();
  if (host.file_write_failed || !host.file_regular) return;
  host.file_held = host.file_frames;
  write_header(host.file_held);
}

void finish_file() {
  if (host.file < 0) return;
  // First stop the card's hand-overs, which may still arrive from the wake-up signal when the
  // program exits with the machine running: none may touch the buffer while it is flushed.
  host.output = HOST_AUDIO_NONE;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  flush_file();
  write_header(host.file_write_failed && host.file_regular ? host.file_held : host.file_frames);
  ::close(host.file);
  host.file = -1;
}

void at_exit_finish() { finish_file(); }

// Fills `frames` device frames of `channels` samples from the ring (the device's thread).
void pull(int16_t* out, int frames, int channels) {
  uint32_t tail = host.tail.load(std::memory_order_relaxed);
  uint32_t head = host.head.load(std::memory_order_acquire);
  int32_t avail = int32_t(head - tail);
  int written = 0;

  const int32_t target = host.target_fill;
  if (!host.primed && avail >= target) {
    host.primed = true;
    host.frac = 0;
    host.fill_avg = avail << 8;
  }
  if (host.primed) {
    if (avail > target + MAX_AHEAD) {  // the device fell behind: keep the latency bounded
      uint32_t cut = uint32_t(avail - target);
      tail += cut;
      avail -= int32_t(cut);
      host.dropped.fetch_add(cut, std::memory_order_relaxed);
      host.fill_avg = avail << 8;
    }
    host.fill_avg += ((avail << 8) - host.fill_avg) >> 4;
    int32_t error = (host.fill_avg >> 8) - target;
    // Proportional and integral trim: 20 ms off target moves the ratio by 1 % at once, and
    // the integral learns the clocks' lasting difference (1 ppm per frame-second), so the fill
    // settles on its target whatever the drift.
    host.trim_integral += int64_t(error) * frames * 65536 / host.device_rate;
    const int64_t limit = int64_t(MAX_TRIM_PPM) << 16;
    if (host.trim_integral > limit) host.trim_integral = limit;
    if (host.trim_integral < -limit) host.trim_integral = -limit;
    int32_t ppm = error * 10000 / 441 + int32_t(host.trim_integral >> 16);
    if (ppm > MAX_TRIM_PPM) ppm = MAX_TRIM_PPM;
    if (ppm < -MAX_TRIM_PPM) ppm = -MAX_TRIM_PPM;
    uint64_t base =
        (uint64_t(host.input_rate.load(std::memory_order_relaxed)) << 32) / uint64_t(host.device_rate);
    uint64_t step = uint64_t(int64_t(base) + int64_t(base) / 1000000 * ppm);  // 32.32
    host.correction_ppm.store(ppm, std::memory_order_relaxed);
    host.fill.store(avail, std::memory_order_relaxed);

    const uint32_t start = tail;
    while (written < frames) {
      if (avail < 2) {
        host.underruns.fetch_add(1, std::memory_order_relaxed);
        host.primed = false;
        break;
      }
      int32_t a = host.ring[tail & RING_MASK];
      int32_t b = host.ring[(tail + 1) & RING_MASK];
      int32_t s = a + int32_t((int64_t(b - a) * host.frac) >> 32);
      for (int c = 0; c < channels; ++c) out[written * channels + c] = int16_t(s);
      ++written;
      uint64_t pos = uint64_t(host.frac) + step;
      host.frac = uint32_t(pos);
      uint32_t whole = uint32_t(pos >> 32);
      tail += whole;
      avail -= int32_t(whole);
    }
    host.tail.store(tail, std::memory_order_release);
    host.frames_taken.fetch_add(uint64_t(tail - start), std::memory_order_relaxed);
  }
  if (written < frames)
    std::memset(out + written * channels, 0, size_t(frames - written) * channels * sizeof(int16_t));
  host.frames_out.fetch_add(uint64_t(frames), std::memory_order_relaxed);
  if (avail < target) machine_kick();
}

bool ends_with_wav(const char* s) {
  size_t n = std::strlen(s);
  return n >= 4 && strcasecmp(s + n - 4, ".wav") == 0;
}

const SoundSink FILE_SINK = {host_audio_play, 0};
const SoundSink RING_SINK = {host_audio_play, DEVICE_CHUNK};

void register_sink(const SoundSink* sink) {
  sb16_set_sink(sink);
  host.sink_registered = sink != nullptr;
}

int open_device(const char* name) {
  if (!host.backend) return HOST_AUDIO_NONE;
  HostAudioDeviceFormat have{};
  if (!host.backend->open(name, int(INPUT_RATE), DEVICE_BUFFER, &have)) return HOST_AUDIO_NONE;
  host.device = host.backend;
  if (have.rate <= 0 || have.channels < 1 || have.callback_frames < 0) {
    host.device->close();
    host.device = nullptr;
    return HOST_AUDIO_NONE;
  }
  host.device_rate = have.rate;
  host.device_channels = have.channels;
  // A device that asks for more per callback than the usual target needs that much queued.
  int32_t burst = int32_t(uint64_t(have.callback_frames) * INPUT_RATE / uint32_t(have.rate)) + 256;
  host.target_fill = burst > TARGET_FILL ? burst : TARGET_FILL;
  register_sink(&RING_SINK);
  host.device->start();
  return HOST_AUDIO_DEVICE;
}

void reset_ring() {
  host.head.store(0);
  host.tail.store(0);
  host.input_rate.store(INPUT_RATE);
  host.primed = false;
  host.frac = 0;
  host.fill_avg = 0;
  host.trim_integral = 0;
  host.target_fill = TARGET_FILL;
  host.frames_in = 0;
  host.frames_out = 0;
  host.frames_taken = 0;
  host.underruns = 0;
  host.dropped = 0;
  host.fill = 0;
  host.correction_ppm = 0;
}

}  // namespace

int host_audio_open() {
  host_audio_close();
  reset_ring();
  const char* choice = std::getenv("DEMO_AUDIO");
  host.file_error = 0;
  host.file_write_failed = false;
  if (choice && strcasecmp(choice, "none") == 0) {
    host.output = HOST_AUDIO_NONE;
  } else if (choice && ends_with_wav(choice)) {
    // A plain file, or a device named on purpose; a FIFO would hold the program in open()
    // until someone reads it.
    host.file = host_open_file(choice, O_WRONLY | O_CREAT | O_TRUNC, HOST_FILE_REGULAR | HOST_FILE_DEVICE,
                               &host.file_error);
    std::snprintf(host.file_failure, sizeof host.file_failure,
                  "demo: DEMO_AUDIO: cannot write %s: the rest of the sound is not kept\n", choice);
    if (host.file >= 0) {
      static bool registered = false;
      if (!registered) std::atexit(at_exit_finish);
      registered = true;
      struct stat st;
      host.file_regular = ::fstat(host.file, &st) == 0 && S_ISREG(st.st_mode);
      host.file_frames = 0;
      host.file_held = 0;
      host.file_rate = INPUT_RATE;
      wav_header(host.file_buffer, 0, host.file_rate);
      host.file_used = 44;
      host.output = HOST_AUDIO_FILE;
      register_sink(&FILE_SINK);
    } else {
      host.output = HOST_AUDIO_NONE;
    }
  } else {
    host.output = open_device(choice && *choice ? choice : nullptr);
  }
  return host.output;
}

int host_audio_open_pull(int device_rate) {
  host_audio_close();
  reset_ring();
  host.device_rate = device_rate > 0 ? device_rate : int(INPUT_RATE);
  host.device_channels = 1;
  host.output = HOST_AUDIO_PULL;
  register_sink(&RING_SINK);
  return host.output;
}

void host_audio_pull(int16_t* out, uint32_t frames) {
  if (host.output == HOST_AUDIO_PULL) pull(out, int(frames), 1);
}

void host_audio_close() {
  if (host.sink_registered) register_sink(nullptr);  // another's sink is not ours to remove
  if (host.device) {
    host.device->close();
    host.device = nullptr;
  }
  finish_file();
  host.output = HOST_AUDIO_NONE;
}

void host_audio_set_device(const HostAudioDevice* device) { host.backend = device; }

void host_audio_device_fill(int16_t* out, uint32_t frames, int channels) { pull(out, int(frames), channels); }

int host_audio_output() { return host.output; }

int host_audio_file_error() { return host.file_error; }

void host_audio_play(const int16_t* frames, uint32_t n, uint32_t rate) {
  if (n == 0) return;
  host.frames_in.fetch_add(n, std::memory_order_relaxed);
  if (host.output == HOST_AUDIO_FILE) {
    if (host.file_frames == 0 && rate != 0) host.file_rate = rate;  // the file takes the first rate
    for (uint32_t i = 0; i < n; ++i) {
      if (host.file_used + 2 > sizeof host.file_buffer) flush_file();
      host.file_buffer[host.file_used++] = uint8_t(uint16_t(frames[i]));
      host.file_buffer[host.file_used++] = uint8_t(uint16_t(frames[i]) >> 8);
      if (++host.file_frames % host.file_rate == 0) checkpoint_file();
    }
    host.frames_out.fetch_add(n, std::memory_order_relaxed);
    return;
  }
  if (host.output != HOST_AUDIO_DEVICE && host.output != HOST_AUDIO_PULL) return;
  if (rate != 0) host.input_rate.store(rate, std::memory_order_relaxed);
  uint32_t head = host.head.load(std::memory_order_relaxed);
  uint32_t tail = host.tail.load(std::memory_order_acquire);
  uint32_t space = RING_FRAMES - (head - tail);
  if (n > space) {
    host.dropped.fetch_add(n - space, std::memory_order_relaxed);
    n = space;
  }
  for (uint32_t i = 0; i < n; ++i) host.ring[(head + i) & RING_MASK] = frames[i];
  host.head.store(head + n, std::memory_order_release);
}

HostAudioStats host_audio_stats() {
  HostAudioStats s{};
  s.frames_in = host.frames_in.load();
  s.frames_out = host.frames_out.load();
  s.frames_taken = host.frames_taken.load();
  s.underruns = host.underruns.load();
  s.dropped = host.dropped.load();
  s.fill = host.fill.load();
  s.correction_ppm = host.correction_ppm.load();
  return s;
}

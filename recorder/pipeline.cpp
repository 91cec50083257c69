// The recording's pipeline (see pipeline.h): a ring of units of frame records, the workers that
// encode them, the writer that puts them into the file in order. The ring's counters are atomic
// words, each written by one party and waited on with the words' own wait and notify: `ready`
// (units given to the workers) by the show's line, `taken` by the workers, `written` and
// `released` by the writer; within a unit, its frame count by the show's line, its count of
// payloads ready (the compact format's) and its count of frames encoded by its worker, which the
// writer writes as they come. Frames, payloads and chunks are touched by whoever owns them at
// the moment (the show's line a record it fills, a worker the payloads and chunks it stores, the
// workers after it the payloads they prime their streams with, the writer the chunks it writes);
// each hand-over is a store with release order that the next owner loads with acquire order, and
// no byte that another thread may read is moved (a unit's chunks go into blocks that stay where
// they are).
#include "recorder/pipeline.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "recorder/byte_buffer.h"
#include "recorder/zmbv.h"
#include "recorder/zmbv_compact.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// A WebAssembly build without threads records on the show's line alone.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define PIPELINE_THREADS 0
#else
#define PIPELINE_THREADS 1
#endif

namespace {

// Bit of a unit's frame count: no more frames come (its count is final).
constexpr uint32_t UNIT_CLOSED = 0x80000000u;
// A unit's chunks are kept in blocks that never move, of at least this size (a chunk larger
// than that gets a block of its own size); a unit needs at most UNIT_BLOCKS of them.
constexpr uint32_t BLOCK_BYTES = 1u << 20;
constexpr uint32_t UNIT_BLOCKS = 32;

// A unit's failed_at while no frame of it failed.
constexpr uint32_t NOT_FAILED = 0xFFFFFFFFu;

struct Unit {
  uint32_t first;                  // number of its first frame
  std::atomic<uint32_t> count;     // frames handed over into it, and UNIT_CLOSED
  std::atomic<uint32_t> prepared;  // the compact format: frames whose payload is ready
  std::atomic<uint32_t> encoded;   // frames its worker has encoded (or passed over after a failure)
  uint32_t failed_at;              // the frame whose encoding failed (NOT_FAILED: none)
  uint8_t* blocks[UNIT_BLOCKS];    // its chunks' storage, kept from unit to unit
  uint32_t block_size[UNIT_BLOCKS];
  uint32_t block, used;                        // the block being filled and the bytes used in it
  uint32_t chunk_block[PIPELINE_UNIT_FRAMES];  // where each frame's chunk lies
  uint32_t chunk_at[PIPELINE_UNIT_FRAMES];
  uint32_t chunk_size[PIPELINE_UNIT_FRAMES];
};

struct Worker {
  ZmbvEncoder encoder;         // the default format's
  ZmbvCompactEncoder compact;  // the compact format's
  ByteBuffer chunk;            // the default format's chunk as it is encoded
  std::thread thread;
};

struct Pipeline {
  uint32_t workers;       // 1: no threads
  bool compact;           // the compact format: frames encoded in two steps
  uint32_t unit_frames;   // frames a unit holds
  uint32_t units;         // units in the ring
  RecorderFrame* frames;  // units x unit_frames records; unit u's are at (u % units) x unit_frames
  // The compact format's payloads, one beside each record: ZMBV_COMPACT_PAYLOAD_BYTES each, their
  // sizes and their first bytes.
  uint8_t* payloads;
  uint32_t* payload_size;
  uint8_t* payload_flags;
  Unit* ring;
  Worker* pool;  // `workers` encoders (and threads, but for one worker)
  std::thread writer;
  bool threads;         // the workers and the writer run
  uint32_t size_limit;  // the 2 GB guard

  // Counted in units from the first.
  std::atomic<uint32_t> ready;        // handed over whole (the last one at the close, as it is)
  std::atomic<uint32_t> taken;        // begun by a worker
  std::atomic<uint32_t> written;      // done with by the writer
  std::atomic<uint32_t> released;     // all below are read no more: their records may be refilled
  std::atomic<uint32_t> work;         // bumped for the workers: a unit is ready, or the end
  std::atomic<uint32_t> awake;        // workers not asleep: the show's line wakes one only when none is
  std::atomic<uint32_t> wake_writer;  // bumped for the writer: a unit is encoded, or the end
  std::atomic<bool> closing;          // nothing more comes: `ready` is final
  std::atomic<uint32_t> writer_done;  // 1 once the writer has ended
  std::atomic<bool> stop_writing;     // a rescue: the writer stops after its frame

  uint32_t handed;  // frames handed over (the show's line's own)
  std::atomic<int32_t> error;
  std::atomic<uint32_t> frames_written;
};

Pipeline pipeline;

Unit& unit_of(uint32_t u) { return pipeline.ring[u % pipeline.units]; }
// Where frame n's record (and payload) is.
size_t record_of(uint32_t n) {
  const Pipeline& p = pipeline;
  uint32_t u = n / p.unit_frames;
  return size_t(u % p.units) * p.unit_frames + n % p.unit_frames;
}
RecorderFrame& frame_of(uint32_t n) { return pipeline.frames[record_of(n)]; }
uint8_t* payload_of(uint32_t n) { return pipeline.payloads + record_of(n) * ZMBV_COMPACT_PAYLOAD_BYTES; }

// A frame's picture as the encoder takes it; one that repeats the picture before takes it from
// there (that record never repeats one itself).
ZmbvPicture picture_of(uint32_t n) {
  const RecorderFrame& f = frame_of(n);
  const uint8_t* picture = f.repeats ? frame_of(n - 1).picture : f.picture;
  return ZmbvPicture{picture, f.palette, f.level};
}

// Keeps a frame's chunk in the unit's blocks: 1, or 0 when memory ran out.
int store_chunk(Unit& unit, uint32_t i, const uint8_t* data, uint32_t size) {
  if (unit.blocks[unit.block] == nullptr || unit.used + size > unit.block_size[unit.block]) {
    if (unit.blocks[unit.block] != nullptr) {
      unit.block++;
      unit.used = 0;
    }
    if (unit.block >= UNIT_BLOCKS) return 0;
    if (unit.blocks[unit.block] != nullptr && unit.block_size[unit.block] < size) {
      free(unit.blocks[unit.block]);
      unit.blocks[unit.block] = nullptr;
    }
    if (unit.blocks[unit.block] == nullptr) {
      uint32_t bytes = size > BLOCK_BYTES ? size : BLOCK_BYTES;
      unit.blocks[unit.block] = static_cast<uint8_t*>(malloc(bytes));
      if (unit.blocks[unit.block] == nullptr) return 0;
      unit.block_size[unit.block] = bytes;
    }
  }
  memcpy(unit.blocks[unit.block] + unit.used, data, size);
  unit.chunk_block[i] = unit.block;
  unit.chunk_at[i] = unit.used;
  unit.chunk_size[i] = size;
  unit.used += size;
  return 1;
}

// The compact format's first step for frame i of a unit: its payload, beside its record, from
// its picture and the one before.
void prepare_payload(Worker* worker, Unit& unit, uint32_t i) {
  // After the writer's failure nothing of it will be read (see encode_next); it still counts as
  // prepared, so that no frame waits for it.
  if (pipeline.error.load(std::memory_order_relaxed) != 0) return;
  uint32_t n = unit.first + i;
  ZmbvPicture picture = picture_of(n), before{};
  bool key = n % ZMBV_KEY_INTERVAL == 0;
  if (!key) before = picture_of(n - 1);
  size_t at = record_of(n);
  pipeline.payload_size[at] = zmbv_compact_payload(&worker->compact, picture, key ? nullptr : &before,
                                                   payload_of(n), &pipeline.payload_flags[at]);
}

// Waits until frame m's payload is ready (its unit is still in the ring: a later frame of its
// interval is not yet written).
void await_payload(uint32_t m) {
  const Unit& unit = unit_of(m / pipeline.unit_frames);
  uint32_t i = m % pipeline.unit_frames;
  for (uint32_t ready = unit.prepared.load(std::memory_order_acquire); ready <= i;
       ready = unit.prepared.load(std::memory_order_acquire))
    unit.prepared.wait(ready, std::memory_order_acquire);
}

// Frame n's window (zmbv_compact.h), gathered into the worker's: the last payload bytes of the
// frames since its key frame, each waited for (they are the units' before this one, each taken
// by a worker before it, and their payloads wait for nothing).
uint32_t gather_window(Worker* worker, uint32_t n) {
  const Pipeline& p = pipeline;
  uint32_t key = n - n % ZMBV_KEY_INTERVAL, from = n, total = 0;
  while (from > key && total < ZMBV_COMPACT_WINDOW) {
    from--;
    await_payload(from);
    total += p.payload_size[record_of(from)];
  }
  uint32_t skip = total > ZMBV_COMPACT_WINDOW ? total - ZMBV_COMPACT_WINDOW : 0, size = 0;
  for (uint32_t m = from; m < n; m++) {
    uint32_t bytes = p.payload_size[record_of(m)];
    uint32_t begin = skip < bytes ? skip : bytes;
    skip -= begin;
    memcpy(worker->compact.window + size, payload_of(m) + begin, bytes - begin);
    size += bytes - begin;
  }
  return size;
}

// Encodes frame i of a unit on a worker's encoder into the unit's blocks: 1, or 0 when memory
// ran out (or zlib failed). In the default format a delta is against the frame before, which
// for the unit's first frame is the last of the unit before (its records stay until this unit
// is written); in the compact format the frame's payload is ready, and its compression is
// primed with the window of the payloads before it.
int encode_frame(Worker* worker, Unit& unit, uint32_t i) {
  uint32_t n = unit.first + i;
  bool key = n % ZMBV_KEY_INTERVAL == 0;
  if (pipeline.compact) {
    size_t at = record_of(n);
    uint32_t window = gather_window(worker, n);
    uint32_t size = zmbv_compact_compress(&worker->compact, payload_of(n), pipeline.payload_size[at],
                                          pipeline.payload_flags[at], worker->compact.window, window);
    return size != 0 && store_chunk(unit, i, worker->compact.chunk, size);
  }
  ZmbvPicture picture = picture_of(n);
  ZmbvPicture before{};
  if (!key) before = picture_of(n - 1);
  byte_buffer_clear(&worker->chunk);
  return zmbv_encode_picture(&worker->encoder, n, picture, key ? nullptr : &before, key, &worker->chunk) &&
         store_chunk(unit, i, worker->chunk.data, worker->chunk.size);
}

// Encodes frame i of a unit unless an earlier one failed, and says it is done.
void encode_next(Worker* worker, Unit& unit, uint32_t i) {
  // Once the writer has failed no frame goes into the file any more: the frames in flight are
  // let through unencoded, so that the close does not wait for work nobody will read.
  const bool wanted = pipeline.error.load(std::memory_order_relaxed) == 0;
  if (wanted && unit.failed_at == NOT_FAILED && !encode_frame(worker, unit, i)) unit.failed_at = i;
  unit.encoded.store(i + 1, std::memory_order_release);
}

// Puts frame i of a unit into the file, its video chunk and its sound, checking the guard
// before it and making the header true after every second recorded. Nothing once the writer
// has failed.
void write_frame(Unit& unit, uint32_t i) {
  Pipeline& p = pipeline;
  if (avi_writer.error != 0 || p.stop_writing.load()) return;
  if (avi_writer.position > p.size_limit) {
    avi_set_error(RECORDER_ERROR_SIZE_LIMIT);
  } else if (i >= unit.failed_at) {
    avi_set_error(RECORDER_ERROR_MEMORY);
  } else {
    uint32_t n = unit.first + i;
    avi_write_video_chunk(unit.blocks[unit.chunk_block[i]] + unit.chunk_at[i], unit.chunk_size[i],
                          n % ZMBV_KEY_INTERVAL == 0);
    avi_write_chunk("01wb", frame_of(n).audio, AVI_AUDIO_CHUNK_BYTES, AVI_FLAG_KEY_FRAME);
    if (avi_writer.error == 0) {
      uint32_t frames = p.frames_written.load(std::memory_order_relaxed) + 1;
      p.frames_written.store(frames, std::memory_order_release);
      if (frames % RECORDER_CHECKPOINT_FRAMES == 0)
        avi_checkpoint(frames, frames * AVI_AUDIO_SAMPLES_PER_FRAME);
    }
  }
  if (avi_writer.error != 0) p.error.store(avi_writer.error);
}

// The units below this are read no more once unit u is written: the next unit's first frame
// is a delta against u's last, whose picture is in u or, when that frame repeats the picture
// before and is alone in its unit, in the unit before u; in the compact format its window
// reaches back over the payloads of up to ZMBV_COMPACT_REACH frames of its interval (which
// covers the pictures too). A next unit that begins with a key frame needs nothing of them.
uint32_t released_after(uint32_t u) {
  uint32_t next_first = (u + 1) * pipeline.unit_frames;
  uint32_t since_key = next_first % ZMBV_KEY_INTERVAL;
  if (since_key == 0) return u + 1;
  if (pipeline.compact)
    return (next_first - (since_key < ZMBV_COMPACT_REACH ? since_key : ZMBV_COMPACT_REACH)) /
           pipeline.unit_frames;
  if (pipeline.unit_frames > 1) return u;
  return u > 0 ? u - 1 : 0;
}

// The ring's shape for a count of workers: on the show's line alone, units of one frame: the
// one filled and the two before it, which its delta may still read (in the compact format the
// ZMBV_COMPACT_REACH before it, which its window may); otherwise a unit per worker four (the
// heaviest stretches of the show are slower to encode than to draw: slack in the ring lets the
// workers run on into lighter ones), and in the compact format the units the windows reach back
// over besides.
void ring_shape(uint32_t workers, bool compact, uint32_t* units, uint32_t* unit_frames) {
  if (workers == 1) {
    *units = compact ? ZMBV_COMPACT_REACH + 1 : 3;
    *unit_frames = 1;
  } else {
    *units = workers * PIPELINE_UNITS_PER_WORKER;
    if (compact) *units += (ZMBV_COMPACT_REACH + PIPELINE_UNIT_FRAMES - 1) / PIPELINE_UNIT_FRAMES;
    *unit_frames = PIPELINE_UNIT_FRAMES;
  }
}

// What a buffer of byte_buffer's doubling reaches to hold `bytes`.
uint64_t grown_capacity(uint64_t bytes) {
  uint64_t capacity = 65536;
  while (capacity < bytes) capacity *= 2;
  return capacity;
}

void free_pipeline() {
  Pipeline& p = pipeline;
  if (p.ring)
    for (uint32_t u = 0; u < p.units; u++)
      for (uint8_t* block : p.ring[u].blocks) free(block);
  if (p.pool)
    for (uint32_t w = 0; w < p.workers; w++) {
      zmbv_free(&p.pool[w].encoder);
      zmbv_compact_free(&p.pool[w].compact);
      byte_buffer_free(&p.pool[w].chunk);
    }
  free(p.frames);
  free(p.payloads);
  free(p.payload_size);
  free(p.payload_flags);
  delete[] p.ring;
  delete[] p.pool;
  p.frames = nullptr;
  p.payloads = nullptr;
  p.payload_size = nullptr;
  p.payload_flags = nullptr;
  p.ring = nullptr;
  p.pool = nullptr;
}

#if PIPELINE_THREADS

// A rescue that told the writer to stop gives it this long to end the frame it writes.
constexpr uint32_t STOP_WAIT_MS = 200;

// A worker takes the next unit begun, and before encoding it wakes another when more are
// waiting and some worker sleeps, so that waking the workers costs the show's line at most one
// call while any of them is awake. Asleep, it is not counted in `awake`; it checks for work
// once more after leaving the count, so a unit published meanwhile is never missed. It encodes
// the unit's frames as they come, waiting for each on the unit's count, until the unit is
// closed and every frame of it encoded.
void worker_loop(Worker* worker) {
  Pipeline& p = pipeline;
  // Below the show's line and the writer: the line that every frame waits for is never the one
  // that waits for a processor. (Raising a thread's niceness needs no privilege.)
  setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), PIPELINE_WORKER_NICENESS);
  for (;;) {
    uint32_t seen = p.work.load();
    uint32_t t = p.taken.load();
    if (t < p.ready.load()) {
      if (!p.taken.compare_exchange_weak(t, t + 1)) continue;
      if (t + 1 < p.ready.load() && p.awake.load() < p.workers) p.work.notify_one();
      // A unit goes to the workers whole: its count is final.
      Unit& unit = unit_of(t);
      uint32_t count = unit.count.load(std::memory_order_acquire) & ~UNIT_CLOSED;
      if (p.compact) {
        // The payloads first, for the workers of the units after this one to prime their
        // streams with; the compressions may then wait for the units before.
        for (uint32_t i = 0; i < count; i++) prepare_payload(worker, unit, i);
        unit.prepared.store(count, std::memory_order_release);
        unit.prepared.notify_all();
      }
      // Once its last frame is encoded the unit is the writer's, and may be filled again as soon
      // as it is released: the worker reads nothing of it after that.
      for (uint32_t i = 0; i < count; i++) encode_next(worker, unit, i);
      p.wake_writer.fetch_add(1, std::memory_order_release);
      p.wake_writer.notify_one();
      continue;
    }
    if (p.closing.load()) return;  // `ready` is final and every unit taken
    p.awake.fetch_sub(1);
    if (p.taken.load() >= p.ready.load() && !p.closing.load()) p.work.wait(seen);
    p.awake.fetch_add(1);
  }
}

// The writer writes the frames of the oldest unit not yet written as they are encoded; a unit
// closed and written whole, it moves on and releases what no later frame reads.
void writer_loop() {
  Pipeline& p = pipeline;
  uint32_t at = 0;  // frames of unit `written` in the file
  for (;;) {
    uint32_t seen = p.wake_writer.load(std::memory_order_acquire);
    if (p.stop_writing.load()) break;
    uint32_t w = p.written.load(std::memory_order_relaxed);
    bool closing = p.closing.load();
    if (w < p.ready.load(std::memory_order_acquire)) {
      Unit& unit = unit_of(w);
      uint32_t count = unit.count.load(std::memory_order_acquire);
      uint32_t encoded = unit.encoded.load(std::memory_order_acquire);
      if (at < encoded) {
        for (; at < encoded && !p.stop_writing.load(); at++) write_frame(unit, at);
        continue;
      }
      if ((count & UNIT_CLOSED) && at == (count & ~UNIT_CLOSED)) {
        at = 0;
        p.written.store(w + 1, std::memory_order_release);
        p.released.store(released_after(w), std::memory_order_release);
        p.released.notify_one();
        continue;
      }
    } else if (closing) {
      break;
    }
    p.wake_writer.wait(seen, std::memory_order_acquire);
  }
  p.writer_done.store(1, std::memory_order_release);
  p.writer_done.notify_all();
}

// Ends the workers and the writer (which first writes what is ready) and waits for them.
void stop_threads() {
  Pipeline& p = pipeline;
  p.closing.store(true);
  p.work.fetch_add(1, std::memory_order_release);
  p.work.notify_all();
  p.wake_writer.fetch_add(1, std::memory_order_release);
  p.wake_writer.notify_all();
  for (uint32_t w = 0; w < p.workers; w++)
    if (p.pool[w].thread.joinable()) p.pool[w].thread.join();
  if (p.writer.joinable()) p.writer.join();
  p.threads = false;
}

#else

void stop_threads() { pipeline.threads = false; }

#endif

void reset_counters() {
  Pipeline& p = pipeline;
  p.ready.store(0);
  p.taken.store(0);
  p.written.store(0);
  p.released.store(0);
  p.closing.store(false);
  p.awake.store(pipeline.workers);
  p.writer_done.store(0);
  p.stop_writing.store(false);
  p.handed = 0;
  p.error.store(0);
  p.frames_written.store(0);
}

}  // namespace

uint32_t pipeline_default_workers() {
#if PIPELINE_THREADS
  cpu_set_t set;
  CPU_ZERO(&set);
  int count = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
  if (count < 1) count = 1;
  return uint32_t(count) > PIPELINE_MOST_WORKERS ? PIPELINE_MOST_WORKERS : uint32_t(count);
#else
  return 1;
#endif
}

uint32_t pipeline_workers_for(uint32_t asked) {
  if (!PIPELINE_THREADS) return 1;
  if (asked == 0) return pipeline_default_workers();
  return asked > PIPELINE_MOST_WORKERS ? PIPELINE_MOST_WORKERS : asked;
}

uint64_t pipeline_memory_bound(uint32_t workers, bool compact) {
  workers = pipeline_workers_for(workers);
  uint32_t units, unit_frames;
  ring_shape(workers, compact, &units, &unit_frames);
  uint64_t records = uint64_t(units) * unit_frames;
  uint64_t frames = records * (sizeof(RecorderFrame) + (compact ? ZMBV_COMPACT_PAYLOAD_BYTES + 5 : 0));
  uint64_t chunk_most = compact ? ZMBV_COMPACT_CHUNK_MOST : ZMBV_CHUNK_MOST;
  // A unit's blocks at their fullest, and the last one begun.
  uint64_t chunks = uint64_t(units) * (uint64_t(unit_frames) * chunk_most + BLOCK_BYTES);
  uint64_t encoder = compact ? ZMBV_COMPACT_ENCODER_BYTES
                             : 2 * ZMBV_FRAME_BYTES + 2 * ZMBV_ROW_BYTES + grown_capacity(ZMBV_CHUNK_MOST);
  return frames + chunks + uint64_t(workers) * (sizeof(Worker) + encoder) + units * sizeof(Unit);
}

int32_t pipeline_alloc(uint32_t workers, bool compact) {
  Pipeline& p = pipeline;
  if (p.threads) stop_threads();
  free_pipeline();
  workers = pipeline_workers_for(workers);
  p.workers = workers;
  p.compact = compact;
  ring_shape(workers, compact, &p.units, &p.unit_frames);
  reset_counters();
  size_t records = size_t(p.units) * p.unit_frames;
  p.frames =
      static_cast<RecorderFrame*>(aligned_alloc(alignof(RecorderFrame), records * sizeof(RecorderFrame)));
  if (p.frames) memset(static_cast<void*>(p.frames), 0, records * sizeof(RecorderFrame));
  if (compact) {
    p.payloads = static_cast<uint8_t*>(malloc(records * ZMBV_COMPACT_PAYLOAD_BYTES));
    p.payload_size = static_cast<uint32_t*>(calloc(records, sizeof(uint32_t)));
    p.payload_flags = static_cast<uint8_t*>(calloc(records, 1));
  }
  p.ring = new (std::nothrow) Unit[p.units]();
  p.pool = new (std::nothrow) Worker[workers]();
  bool ok = p.frames && p.ring && p.pool && (!compact || (p.payloads && p.payload_size && p.payload_flags));
  for (uint32_t w = 0; ok && w < workers; w++)
    ok = compact ? zmbv_compact_init(&p.pool[w].compact) : zmbv_alloc(&p.pool[w].encoder);
  if (!ok) {
    free_pipeline();
    return RECORDER_ERROR_MEMORY;
  }
  return 0;
}

void pipeline_start(uint32_t size_limit) {
  Pipeline& p = pipeline;
  p.size_limit = size_limit;
  if (p.workers == 1) return;
#if PIPELINE_THREADS
  try {
    p.writer = std::thread(writer_loop);
    for (uint32_t w = 0; w < p.workers; w++) p.pool[w].thread = std::thread(worker_loop, &p.pool[w]);
    p.threads = true;
  } catch (const std::system_error&) {
    // No more threads to be had: the frames go through on the show's line instead, with the
    // first encoder and the ring's first units.
    stop_threads();
    for (uint32_t w = 1; w < p.workers; w++) {
      zmbv_free(&p.pool[w].encoder);
      zmbv_compact_free(&p.pool[w].compact);
    }
    p.workers = 1;
    ring_shape(1, p.compact, &p.units, &p.unit_frames);
    reset_counters();
  }
#endif
}

uint32_t pipeline_workers() { return pipeline.pool ? pipeline.workers : 0; }

RecorderFrame* pipeline_next_frame(int same_picture) {
  Pipeline& p = pipeline;
  uint32_t n = p.handed;
  uint32_t u = n / p.unit_frames;
  if (n % p.unit_frames == 0) {
#if PIPELINE_THREADS
    if (p.threads) {
      for (;;) {
        uint32_t released = p.released.load(std::memory_order_acquire);
        if (u < released + p.units) break;
        p.released.wait(released, std::memory_order_acquire);
      }
    }
#endif
    Unit& unit = unit_of(u);
    unit.first = n;
    unit.count.store(0, std::memory_order_relaxed);
    unit.prepared.store(0, std::memory_order_relaxed);
    unit.encoded.store(0, std::memory_order_relaxed);
    unit.failed_at = NOT_FAILED;
    unit.block = 0;
    unit.used = 0;
  }
  RecorderFrame& f = frame_of(n);
  // The picture before stays while this frame is encoded, but a key frame's unit may outlive it.
  f.repeats = same_picture && n % ZMBV_KEY_INTERVAL != 0 && !frame_of(n - 1).repeats;
  return &f;
}

void pipeline_put_picture(RecorderFrame* f, const uint8_t* picture) {
#if defined(__SSE2__)
  if (pipeline.threads) {
    // A worker on another processor reads the record next: stores that bypass this one's
    // caches spare the show's line taking the lines over from wherever they were read last.
    for (uint32_t i = 0; i < PIPELINE_PICTURE_BYTES; i += 64) {
      __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(picture + i));
      __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(picture + i + 16));
      __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(picture + i + 32));
      __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(picture + i + 48));
      _mm_stream_si128(reinterpret_cast<__m128i*>(f->picture + i), a);
      _mm_stream_si128(reinterpret_cast<__m128i*>(f->picture + i + 16), b);
      _mm_stream_si128(reinterpret_cast<__m128i*>(f->picture + i + 32), c);
      _mm_stream_si128(reinterpret_cast<__m128i*>(f->picture + i + 48), d);
    }
    _mm_sfence();  // before the unit is published
    return;
  }
#endif
  memcpy(f->picture, picture, PIPELINE_PICTURE_BYTES);
}

void pipeline_hand_over() {
  Pipeline& p = pipeline;
  uint32_t u = p.handed / p.unit_frames;
  uint32_t i = p.handed % p.unit_frames;
  Unit& unit = unit_of(u);
  p.handed++;
  bool last = i + 1 == p.unit_frames;
  if (!p.threads) {
    unit.count.store((i + 1) | (last ? UNIT_CLOSED : 0), std::memory_order_relaxed);
    if (p.compact) {
      prepare_payload(&p.pool[0], unit, i);
      unit.prepared.store(i + 1, std::memory_order_relaxed);
    }
    encode_next(&p.pool[0], unit, i);
    write_frame(unit, i);
    if (last) {
      p.written.store(u + 1);
      p.ready.store(u + 1);
      p.released.store(released_after(u));
    }
    return;
  }
#if PIPELINE_THREADS
  unit.count.store((i + 1) | (last ? UNIT_CLOSED : 0), std::memory_order_release);
  // A unit goes to a worker whole.
  if (last) {
    p.ready.store(u + 1);
    p.work.fetch_add(1);
    if (p.awake.load() == 0) p.work.notify_one();
  }
#endif
}

int32_t pipeline_error() { return pipeline.error.load(); }

uint32_t pipeline_frames_written() { return pipeline.frames_written.load(std::memory_order_acquire); }

int pipeline_close(uint32_t wait_ms, uint32_t* frames) {
  Pipeline& p = pipeline;
#if PIPELINE_THREADS
  if (p.threads) {
    // The unit being filled goes to a worker as it is.
    if (p.handed % p.unit_frames != 0) {
      Unit& last = unit_of(p.handed / p.unit_frames);
      last.count.fetch_or(UNIT_CLOSED, std::memory_order_release);
      p.ready.store(p.handed / p.unit_frames + 1, std::memory_order_release);
    }
    p.closing.store(true);
    p.work.fetch_add(1, std::memory_order_release);
    p.work.notify_all();
    p.wake_writer.fetch_add(1, std::memory_order_release);
    p.wake_writer.notify_all();
    if (wait_ms == 0) {
      p.writer_done.wait(0, std::memory_order_acquire);
    } else {
      // A rescue from another thread: the frames in flight while there is time, then the
      // writer is told to stop after its frame; one stuck in a write does not, and then the
      // file cannot be touched.
      auto ended_by = [&](std::chrono::steady_clock::time_point until) {
        while (!p.writer_done.load(std::memory_order_acquire)) {
          if (std::chrono::steady_clock::now() >= until) return false;
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
      };
      auto now = std::chrono::steady_clock::now();
      if (!ended_by(now + std::chrono::milliseconds(wait_ms))) {
        p.stop_writing.store(true);
        p.wake_writer.fetch_add(1, std::memory_order_release);
        p.wake_writer.notify_all();
        if (!ended_by(std::chrono::steady_clock::now() + std::chrono::milliseconds(STOP_WAIT_MS))) return 0;
      }
    }
  }
#else
  (void)wait_ms;
#endif
  *frames = p.frames_written.load();
  if (p.threads) stop_threads();
  free_pipeline();
  return 1;
}

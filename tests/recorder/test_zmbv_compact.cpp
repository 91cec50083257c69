// The compact recording's encoder on its own: every frame decodes (by the tests' decoder,
// written from the format) to the picture through its palette at its fade level; a scroll
// travels as motion vectors, not XOR data; every block takes a vector that leaves the fewest
// differing bytes of any in the range, whatever the width of the registers that count them; the
// palette goes out only when it changes, as its change; and frames encoded apart (their
// payloads and their compressions in any order, on other threads) and key-frame intervals
// encoded apart join into exactly the stream of one encoder frame after frame.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "recorder/zmbv_compact.h"
#include "recorder/zmbv_compact_search.h"
#include "tests/fuzz/zmbv_decoder.h"
#include "tests/recorder/recorder_test_util.h"

using namespace rectest;

namespace {

struct Frame {
  std::vector<uint8_t> pixels;   // 64000 indices
  std::vector<uint8_t> palette;  // 768 6-bit values
  uint32_t level;
};

uint32_t mix(uint32_t v) {
  v ^= v >> 16;
  v *= 0x7feb352du;
  v ^= v >> 15;
  v *= 0x846ca68bu;
  return v ^ (v >> 16);
}

// A show in miniature: a textured ground scrolling by a few pixels a frame in both directions,
// stars moving on black above it, frames held (two-tick steps), a palette that rotates now and
// then, a fade at the end, and a burst of noise.
std::vector<Frame> miniature_show(int count) {
  std::vector<Frame> frames;
  for (int t = 0; t < count; t++) {
    Frame f{std::vector<uint8_t>(64000, 0), std::vector<uint8_t>(768), 256};
    int shown = t - t % 2;  // a two-tick frame step: every picture twice
    int sx = shown * 3, sy = shown / 4;
    for (int y = 100; y < 200; y++)
      for (int x = 0; x < 320; x++)
        f.pixels[y * 320 + x] = uint8_t(64 + mix(uint32_t(((y + sy) & 127) * 1024 + ((x + sx) & 1023))) % 96);
    for (int s = 0; s < 40; s++) {
      int x = int(mix(uint32_t(s)) % 320) + shown * (1 + s % 3), y = int(mix(uint32_t(s + 99)) % 96);
      f.pixels[y * 320 + (x % 320)] = uint8_t(16 + s % 8);
    }
    if (t >= 30 && t < 34)
      for (int p = 0; p < 64000; p += 3) f.pixels[size_t(p)] = uint8_t(mix(uint32_t(p + t)));
    int rotation = t / 10;
    for (int i = 0; i < 256; i++)
      for (int c = 0; c < 3; c++) f.palette[size_t(i * 3 + c)] = uint8_t((i * (c + 1) + rotation) & 63);
    if (t >= count - 8) f.level = uint32_t(count - 1 - t) * 256 / 8;
    frames.push_back(std::move(f));
  }
  return frames;
}

// What a player must show: the pixel's palette entry widened to 8 bits at the level, as
// blue, green, red, 0 (the default recording's conversion).
std::vector<uint8_t> shown(const Frame& f) {
  std::vector<uint8_t> out(256000);
  for (int p = 0; p < 64000; p++)
    for (int c = 0; c < 3; c++) {
      uint32_t v = f.palette[f.pixels[size_t(p)] * 3 + size_t(c)];
      out[size_t(p) * 4 + 2 - size_t(c)] = uint8_t(f.level * ((v << 2) | (v >> 4)) >> 8);
    }
  return out;
}

std::vector<ZmbvCompactFrame> views(const std::vector<Frame>& frames, size_t from, size_t count) {
  std::vector<ZmbvCompactFrame> v;
  for (size_t i = from; i < from + count; i++)
    v.push_back({frames[i].pixels.data(), frames[i].palette.data(), frames[i].level});
  return v;
}

// The chunks of one encoder frame after frame, a key frame every `interval`.
std::vector<std::vector<uint8_t>> serial_chunks(const std::vector<Frame>& frames, uint32_t interval) {
  ZmbvCompactEncoder e;
  EXPECT_TRUE(zmbv_compact_init(&e));
  std::vector<std::vector<uint8_t>> chunks;
  for (size_t i = 0; i < frames.size(); i++) {
    const Frame& f = frames[i];
    uint32_t size =
        zmbv_compact_encode_frame(&e, f.pixels.data(), f.palette.data(), f.level, i % interval == 0);
    EXPECT_GT(size, 0u);
    chunks.emplace_back(e.chunk, e.chunk + size);
  }
  zmbv_compact_free(&e);
  return chunks;
}

// Bytes of the 8x8 block at (x, y) of `now` that differ from the block at (x + dx, y + dy) of
// `before`, which reads as zeros outside the picture.
int differing(const std::vector<uint8_t>& now, const std::vector<uint8_t>& before, int x, int y, int dx,
              int dy) {
  int count = 0;
  for (int r = 0; r < 8; r++)
    for (int i = 0; i < 8; i++) {
      int sx = x + i + dx, sy = y + r + dy;
      uint8_t old = sx >= 0 && sx < 320 && sy >= 0 && sy < 200 ? before[size_t(sy * 320 + sx)] : 0;
      count += now[size_t((y + r) * 320 + x + i)] != old;
    }
  return count;
}

std::vector<std::vector<uint8_t>> split(const ZmbvCompactChunks& c) {
  std::vector<std::vector<uint8_t>> out;
  for (uint32_t i = 0; i < c.count; i++) {
    uint32_t start = i ? c.ends[i - 1] : 0;
    out.emplace_back(c.data + start, c.data + c.ends[i]);
  }
  return out;
}

}  // namespace

TEST(CompactEncoder, EveryFrameDecodesToItsPicture) {
  std::vector<Frame> frames = miniature_show(48);
  std::vector<std::vector<uint8_t>> chunks = serial_chunks(frames, 20);  // keys at 0, 20, 40
  ZmbvDecoder decoder(320, 200);
  for (size_t i = 0; i < frames.size(); i++) {
    std::string why;
    ASSERT_TRUE(decoder.decode(chunks[i].data(), chunks[i].size(), &why)) << "frame " << i << ": " << why;
    EXPECT_EQ(decoder.last_was_key(), i % 20 == 0) << i;
    EXPECT_EQ(decoder.pixel_format(), 4);
    ASSERT_TRUE(decoder.picture() == shown(frames[i])) << "frame " << i;
  }
  // A key frame: its header (8-bit palettized, zlib, 8x8 blocks) and zlib's own header.
  const uint8_t header[7] = {3, 0, 1, 1, 4, 8, 8};
  EXPECT_EQ(0, memcmp(chunks[20].data(), header, 7));
  EXPECT_EQ(chunks[20][7] & 0x0F, 8) << "zlib's Deflate";
}

// What each kind of delta carries, seen in its inflated payload.
TEST(CompactEncoder, DeltasCarryMotionAndPaletteChangesOnly) {
  std::vector<uint8_t> ground(64000);
  for (int p = 0; p < 64000; p++) ground[size_t(p)] = uint8_t(mix(uint32_t(p)) % 200);
  std::vector<uint8_t> moved(64000, 0);  // the picture moved 5 right and 3 up
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++)
      if (x >= 5 && y + 3 < 200) moved[size_t(y * 320 + x)] = ground[size_t((y + 3) * 320 + x - 5)];
  std::vector<uint8_t> palette(768), changed(768);
  for (int i = 0; i < 768; i++) palette[size_t(i)] = changed[size_t(i)] = uint8_t(i % 61);
  changed[3 * 77 + 1] = 5;
  struct Step {
    const char* what;
    const std::vector<uint8_t>* pixels;
    const std::vector<uint8_t>* palette;
    uint32_t level;
  };
  const Step steps[] = {
      {"key", &ground, &palette, 256},  {"held", &ground, &palette, 256},
      {"moved", &moved, &palette, 256}, {"one colour", &moved, &changed, 256},
      {"faded", &moved, &changed, 128},
  };
  std::vector<Frame> frames;
  for (const Step& s : steps) frames.push_back({*s.pixels, *s.palette, s.level});
  std::vector<std::vector<uint8_t>> chunks = serial_chunks(frames, 300);
  ZmbvInflater z;
  std::vector<std::vector<uint8_t>> payloads(frames.size());
  for (size_t i = 0; i < chunks.size(); i++) ASSERT_TRUE(z.feed(chunks[i], &payloads[i])) << steps[i].what;

  // Held: no palette, a table of 1000 zero vectors without XOR data, a chunk of a few bytes.
  EXPECT_EQ(chunks[1][0], 0);
  EXPECT_EQ(payloads[1], std::vector<uint8_t>(2000, 0));
  EXPECT_LT(chunks[1].size(), 32u);

  // Moved: every block whose source lies inside the old picture has the vector (-5, 3) and no
  // XOR data; the rest carry only what came in at the edges.
  EXPECT_EQ(chunks[2][0], 0);
  int exact = 0;
  for (int by = 0; by < 25; by++)
    for (int bx = 0; bx < 40; bx++) {
      int8_t vx = int8_t(payloads[2][size_t(by * 40 + bx) * 2]),
             vy = int8_t(payloads[2][size_t(by * 40 + bx) * 2 + 1]);
      if (bx >= 1 && by <= 23) {
        EXPECT_EQ(vx, -10) << bx << "," << by << ": x -5, no XOR data";
        EXPECT_EQ(vy, 6) << bx << "," << by;
        exact++;
      }
    }
  EXPECT_EQ(exact, 39 * 24);
  EXPECT_LE(payloads[2].size(), 2000u + (40 + 24) * 64) << "XOR data for the edge blocks at most";
  EXPECT_LT(chunks[2].size() * 4, chunks[0].size()) << "a scroll costs a fraction of a key frame";

  // One colour changed: the palette's change (one byte set) before a still table.
  EXPECT_EQ(chunks[3][0], 2);
  ASSERT_EQ(payloads[3].size(), 768u + 2000u);
  auto wide = [](uint32_t v) { return uint8_t(v << 2 | v >> 4); };  // 6 bits to 8
  for (int i = 0; i < 768; i++)
    EXPECT_EQ(payloads[3][size_t(i)], i == 3 * 77 + 1 ? wide(232 % 61) ^ wide(5) : 0) << i;
  // The fade reaches the palette, not the pixels: again only the palette's change.
  EXPECT_EQ(chunks[4][0], 2);
  EXPECT_EQ(payloads[4].size(), 768u + 2000u);
}

// Each block of each delta takes a vector of the range (the format's, -15 to 15 here) with no
// vector leaving fewer bytes that differ, found by counting every vector here one by one, and
// carries XOR data exactly when its vector leaves any: on a scroll with stars, held frames, a
// palette that rotates and noise. Counted in registers of 16 bytes the choice is the same.
TEST(CompactEncoder, EveryBlockTakesAVectorThatLeavesTheFewestBytes) {
  std::vector<Frame> frames = miniature_show(36);
  frames.erase(frames.begin(), frames.begin() + 26);  // frames 26..35: scrolls, noise, scrolls
  std::vector<std::vector<uint8_t>> chunks = serial_chunks(frames, 300);
  zmbv_compact_search_set_width(16);
  std::vector<std::vector<uint8_t>> narrow = serial_chunks(frames, 300);
  zmbv_compact_search_set_width(32);
  EXPECT_TRUE(narrow == chunks) << "the same bytes whatever the registers";

  ZmbvInflater z;
  int moved = 0, with_xor = 0;
  for (size_t f = 0; f < frames.size(); f++) {
    std::vector<uint8_t> payload;
    ASSERT_TRUE(z.feed(chunks[f], &payload)) << f;
    if (f == 0) continue;  // the key frame
    const size_t table = chunks[f][0] & 2 ? 768 : 0;
    ASSERT_GE(payload.size(), table + 2000) << f;
    for (int b = 0; b < 1000; b++) {
      const int x = b % 40 * 8, y = b / 40 * 8;
      const int vx = int8_t(payload[table + size_t(b) * 2]) >> 1,
                vy = int8_t(payload[table + size_t(b) * 2 + 1]) >> 1;
      const bool xor_data = payload[table + size_t(b) * 2] & 1;
      ASSERT_TRUE(vx >= -15 && vx <= 15 && vy >= -15 && vy <= 15) << f << ": " << vx << "," << vy;
      const int chosen = differing(frames[f].pixels, frames[f - 1].pixels, x, y, vx, vy);
      int fewest = 64;
      for (int dy = -15; dy <= 15 && fewest > 0; dy++)
        for (int dx = -15; dx <= 15 && fewest > 0; dx++) {
          int c = differing(frames[f].pixels, frames[f - 1].pixels, x, y, dx, dy);
          if (c < fewest) fewest = c;
        }
      ASSERT_EQ(chosen, fewest) << "frame " << f << " block " << b << " takes " << vx << "," << vy;
      EXPECT_EQ(xor_data, chosen > 0) << "frame " << f << " block " << b;
      moved += vx != 0 || vy != 0;
      with_xor += xor_data;
    }
  }
  EXPECT_GT(moved, 2000) << "the scrolls and the stars move";
  EXPECT_GT(with_xor, 900) << "the noise matches nowhere";
}

// Frames encoded apart join into the serial stream: every payload made first, last first, on one
// encoder (each from its own picture and the one before), then the compressions by threads side
// by side, each frame with the window of the payloads since its key frame, in no order.
TEST(CompactEncoder, FramesEncodedApartJoinIntoTheSerialStream) {
  const uint32_t interval = 12;
  std::vector<Frame> frames = miniature_show(50);
  std::vector<std::vector<uint8_t>> serial = serial_chunks(frames, interval);
  auto picture = [&](size_t i) {
    return ZmbvPicture{frames[i].pixels.data(), frames[i].palette.data(), frames[i].level};
  };

  std::vector<std::vector<uint8_t>> payloads(frames.size());
  std::vector<uint8_t> flags(frames.size());
  ZmbvCompactEncoder e;
  ASSERT_TRUE(zmbv_compact_init(&e));
  std::vector<uint8_t> buffer(ZMBV_COMPACT_PAYLOAD_BYTES);
  for (size_t i = frames.size(); i-- > 0;) {
    const bool key = i % interval == 0;
    const ZmbvPicture before = key ? ZmbvPicture{} : picture(i - 1);
    uint32_t size = zmbv_compact_payload(&e, picture(i), key ? nullptr : &before, buffer.data(), &flags[i]);
    payloads[i].assign(buffer.begin(), buffer.begin() + size);
  }
  zmbv_compact_free(&e);

  std::vector<std::vector<uint8_t>> windows(frames.size());
  std::vector<uint8_t> window(ZMBV_COMPACT_WINDOW);
  uint32_t window_size = 0;
  for (size_t i = 0; i < frames.size(); i++) {
    if (i % interval == 0) window_size = 0;
    windows[i].assign(window.begin(), window.begin() + window_size);
    zmbv_compact_window_add(window.data(), &window_size, payloads[i].data(), uint32_t(payloads[i].size()));
  }

  const size_t workers = 3;
  std::vector<std::vector<uint8_t>> apart(frames.size());
  std::vector<std::thread> threads;
  for (size_t t = 0; t < workers; t++)
    threads.emplace_back([&, t] {
      ZmbvCompactEncoder mine;
      if (!zmbv_compact_init(&mine)) return;
      for (size_t i = frames.size(); i-- > 0;) {
        if (i % workers != t) continue;
        uint32_t size = zmbv_compact_compress(&mine, payloads[i].data(), uint32_t(payloads[i].size()),
                                              flags[i], windows[i].data(), uint32_t(windows[i].size()));
        apart[i].assign(mine.chunk, mine.chunk + size);
      }
      zmbv_compact_free(&mine);
    });
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < frames.size(); i++) EXPECT_TRUE(apart[i] == serial[i]) << "frame " << i;
}

// Intervals encoded apart join into the serial stream: by one encoder that encoded other
// frames before, by fresh encoders in reverse order, and by threads side by side.
TEST(CompactEncoder, IntervalsJoinIntoTheSerialStream) {
  const uint32_t interval = 12;
  std::vector<Frame> frames = miniature_show(50);  // four whole intervals and a part one
  std::vector<std::vector<uint8_t>> serial = serial_chunks(frames, interval);
  const size_t intervals = (frames.size() + interval - 1) / interval;
  auto count_of = [&](size_t k) { return std::min<size_t>(interval, frames.size() - k * interval); };

  std::vector<std::vector<std::vector<uint8_t>>> apart(intervals);
  ZmbvCompactEncoder reused;
  ASSERT_TRUE(zmbv_compact_init(&reused));
  ZmbvCompactChunks out{};
  for (size_t k = intervals; k-- > 0;) {  // last first, each after the one that follows it
    std::vector<ZmbvCompactFrame> v = views(frames, k * interval, count_of(k));
    ASSERT_TRUE(zmbv_compact_encode_interval(&reused, v.data(), uint32_t(v.size()), &out));
    apart[k] = split(out);
  }
  zmbv_compact_chunks_free(&out);
  zmbv_compact_free(&reused);

  std::vector<std::vector<std::vector<uint8_t>>> threaded(intervals);
  std::vector<std::thread> threads;
  for (size_t k = 0; k < intervals; k++)
    threads.emplace_back([&, k] {
      ZmbvCompactEncoder e;
      ZmbvCompactChunks c{};
      std::vector<ZmbvCompactFrame> v = views(frames, k * interval, count_of(k));
      if (zmbv_compact_init(&e) && zmbv_compact_encode_interval(&e, v.data(), uint32_t(v.size()), &c))
        threaded[k] = split(c);
      zmbv_compact_chunks_free(&c);
      zmbv_compact_free(&e);
    });
  for (std::thread& t : threads) t.join();

  for (size_t k = 0; k < intervals; k++) {
    ASSERT_EQ(apart[k].size(), count_of(k));
    ASSERT_EQ(threaded[k].size(), count_of(k));
    for (size_t i = 0; i < count_of(k); i++) {
      EXPECT_TRUE(apart[k][i] == serial[k * interval + i]) << "interval " << k << " frame " << i;
      EXPECT_TRUE(threaded[k][i] == serial[k * interval + i]) << "interval " << k << " frame " << i;
    }
  }
}

TEST(CompactEncoder, FreeIsHarmlessTwiceAndOnAnEmptyRecord) {
  ZmbvCompactEncoder e{};
  zmbv_compact_free(&e);
  ASSERT_TRUE(zmbv_compact_init(&e));
  zmbv_compact_free(&e);
  zmbv_compact_free(&e);
  EXPECT_EQ(e.zlib, nullptr);
  EXPECT_EQ(e.chunk, nullptr);
  ZmbvCompactChunks c{};
  zmbv_compact_chunks_free(&c);
}

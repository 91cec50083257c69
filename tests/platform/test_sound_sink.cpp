// The virtual sound card's output seam: the card programmed through its ports and the DMA
// controller's, playing a known buffer; a sink receives exactly the frames the card plays, in
// hand-overs no larger than it asked for even when the card is advanced late; without a sink
// the card plays into nothing; the host audio output registers itself when it opens and
// removes itself when it closes.
#include "platform/host_audio.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/sb16.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t BUFFER = 0x30000;  // the DMA buffer, at the start of a 64 KiB page
constexpr uint32_t BUFFER_UNITS = 4096;

struct Stream {
  int bits;  // 8: unsigned on DMA channel 1; 16: signed on channel 5
  bool stereo;
  uint32_t rate;
};

uint8_t buffer_byte(uint32_t i) { return uint8_t((i * 2654435761u) >> 13); }

void boot() {
  unsetenv("BLASTER");  // the boot default: A220 I5 D1 H5
  MachineConfig config{};
  config.simulated = true;
  config.sound_output = true;
  machine_init(config);
}

void dsp(uint8_t value) { outportb(0x22C, value); }

// Fills the buffer and starts auto-initialised output of it, in two blocks, at full volume.
void start_card(const Stream& s) {
  uint32_t bytes = BUFFER_UNITS * (s.bits == 16 ? 2 : 1);
  for (uint32_t i = 0; i < bytes; ++i) *phys_mem(BUFFER + i) = buffer_byte(i);
  uint16_t count = uint16_t(BUFFER_UNITS - 1);
  if (s.bits == 8) {
    outportb(0x0A, 0x05);  // mask channel 1
    outportb(0x0C, 0);
    outportb(0x0B, 0x59);  // single, increment, auto-initialise, memory to device
    outportb(0x02, uint8_t(BUFFER));
    outportb(0x02, uint8_t(BUFFER >> 8));
    outportb(0x83, uint8_t(BUFFER >> 16));
    outportb(0x03, uint8_t(count));
    outportb(0x03, uint8_t(count >> 8));
    outportb(0x0A, 0x01);
  } else {
    outportb(0xD4, 0x05);  // mask channel 5
    outportb(0xD8, 0);
    outportb(0xD6, 0x59);
    outportb(0xC4, uint8_t(BUFFER >> 1));  // in words
    outportb(0xC4, uint8_t(BUFFER >> 9));
    outportb(0x8B, uint8_t(BUFFER >> 16));
    outportb(0xC6, uint8_t(count));
    outportb(0xC6, uint8_t(count >> 8));
    outportb(0xD4, 0x01);
  }
  outportb(0x226, 1);
  outportb(0x226, 0);
  ASSERT_EQ(inportb(0x22A), 0xAA);
  outportb(0x224, 0x22);
  outportb(0x225, 0xFF);
  outportb(0x224, 0x04);
  outportb(0x225, 0xFF);
  dsp(0x41);
  dsp(uint8_t(s.rate >> 8));
  dsp(uint8_t(s.rate));
  uint16_t block = uint16_t(BUFFER_UNITS / 2 - 1);
  dsp(s.bits == 16 ? 0xB6 : 0xC6);
  dsp(uint8_t((s.bits == 16 ? 0x10 : 0x00) | (s.stereo ? 0x20 : 0x00)));
  dsp(uint8_t(block));
  dsp(uint8_t(block >> 8));
}

// The frames the card must play from the buffer: frame f of the endless loop over it.
std::vector<int16_t> expected_frames(const Stream& s, uint64_t first, uint64_t count) {
  auto sample = [&](uint64_t k) {
    uint32_t u = uint32_t(k % BUFFER_UNITS);
    if (s.bits == 8) return (int32_t(buffer_byte(u)) - 128) * 256;
    return int32_t(int16_t(uint16_t(buffer_byte(2 * u) | buffer_byte(2 * u + 1) << 8)));
  };
  std::vector<int16_t> frames;
  for (uint64_t f = first; f < first + count; ++f)
    frames.push_back(int16_t(s.stereo ? (sample(2 * f) + sample(2 * f + 1)) / 2 : sample(f)));
  return frames;
}

struct Received {
  std::vector<int16_t> frames;
  std::vector<uint32_t> pieces;
  std::vector<uint32_t> rates;
};
Received received;

void record(const int16_t* frames, uint32_t n, uint32_t rate) {
  received.frames.insert(received.frames.end(), frames, frames + n);
  received.pieces.push_back(n);
  received.rates.push_back(rate);
}

void play_ms(uint32_t ms) {
  for (uint32_t t = 0; t < ms; t += 10) machine_sim_advance(TIME_UNITS_PER_SECOND / 100);
}

// The card is advanced only when something reads it, long after its last hand-over: one port
// access that takes `frames` frames' time, with interrupts held off so that no handler's own
// accesses take as long.
void late_read(uint32_t rate, uint32_t frames) {
  cpu_disable_interrupts();
  machine_sim_set_port_cost(MachineTime(frames) * TIME_UNITS_PER_SECOND / rate);
  inportb(0x22E);
  machine_sim_set_port_cost(TIME_UNITS_PER_CLOCK / 16);
  cpu_enable_interrupts();
}

struct SinkCase {
  Stream stream;
  uint32_t chunk_frames;
};

class SoundSinkStream : public ::testing::TestWithParam<SinkCase> {};

TEST_P(SoundSinkStream, ReceivesExactlyWhatTheCardPlays) {
  const SinkCase& c = GetParam();
  received = Received{};
  const SoundSink sink = {record, c.chunk_frames};
  sb16_set_sink(&sink);
  boot();  // the sink registered before the boot stays
  start_card(c.stream);
  play_ms(700);
  late_read(c.stream.rate, 3000);
  play_ms(300);
  sb16_set_sink(nullptr);

  Sb16Stats card = sb16_stats();
  ASSERT_GT(card.blocks, 2u);
  ASSERT_EQ(received.frames.size(), card.frames_played);
  EXPECT_EQ(received.frames, expected_frames(c.stream, 0, card.frames_played));
  for (size_t i = 0; i < received.pieces.size(); ++i) {
    EXPECT_GT(received.pieces[i], 0u) << "piece " << i;
    if (c.chunk_frames != 0) {
      EXPECT_LE(received.pieces[i], c.chunk_frames) << "piece " << i;
    }
    EXPECT_EQ(received.rates[i], c.stream.rate) << "piece " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, SoundSinkStream,
                         ::testing::Values(SinkCase{{8, false, 22050}, 0}, SinkCase{{8, false, 22050}, 128},
                                           SinkCase{{16, true, 44100}, 128},
                                           SinkCase{{16, false, 11025}, 37}),
                         [](const ::testing::TestParamInfo<SinkCase>& info) {
                           const SinkCase& c = info.param;
                           return "bits" + std::to_string(c.stream.bits) +
                                  (c.stream.stereo ? "_stereo_" : "_mono_") + std::to_string(c.stream.rate) +
                                  "Hz_chunk" + std::to_string(c.chunk_frames);
                         });

// Without a sink the card plays on into nothing; a sink registered mid-way receives the
// stream from there on, and nothing more once it is removed.
TEST(SoundSink, ComesAndGoesWhileTheCardPlays) {
  const Stream stream = {8, true, 22050};
  received = Received{};
  sb16_set_sink(nullptr);
  boot();
  start_card(stream);
  play_ms(400);
  late_read(stream.rate, 1000);
  Sb16Stats before = sb16_stats();
  EXPECT_GT(before.blocks, 1u);
  EXPECT_GT(before.frames_played, 0u);

  const SoundSink sink = {record, 128};
  sb16_set_sink(&sink);
  play_ms(400);
  sb16_set_sink(nullptr);
  uint64_t during = sb16_stats().frames_played - before.frames_played;
  EXPECT_EQ(received.frames, expected_frames(stream, before.frames_played, during));
  size_t heard = received.frames.size();
  play_ms(400);
  EXPECT_GT(sb16_stats().frames_played, before.frames_played + during);
  EXPECT_EQ(received.frames.size(), heard);
}

// The host output, opened before the boot as the program does, becomes the card's sink and
// takes every frame; once closed it takes none. A close with nothing open leaves another's
// sink in place.
TEST(SoundSink, HostOutputRegistersItselfWhileOpen) {
  const Stream stream = {16, false, 22050};
  std::string wav = testing::TempDir() + "/sound_sink_" + std::to_string(getpid()) + ".wav";
  struct Output {
    const char* name;
    int kind;
  };
  const Output outputs[] = {{"pull", HOST_AUDIO_PULL}, {"file", HOST_AUDIO_FILE}};
  for (const Output& o : outputs) {
    SCOPED_TRACE(o.name);
    if (o.kind == HOST_AUDIO_FILE) {
      setenv("DEMO_AUDIO", wav.c_str(), 1);
      ASSERT_EQ(host_audio_open(), HOST_AUDIO_FILE);
      unsetenv("DEMO_AUDIO");
    } else {
      ASSERT_EQ(host_audio_open_pull(48000), HOST_AUDIO_PULL);
    }
    boot();
    start_card(stream);
    play_ms(300);
    late_read(stream.rate, 2000);
    uint64_t played = sb16_stats().frames_played;
    EXPECT_GT(played, 0u);
    EXPECT_EQ(host_audio_stats().frames_in, played);
    host_audio_close();
    play_ms(300);
    EXPECT_GT(sb16_stats().frames_played, played);
    EXPECT_EQ(host_audio_stats().frames_in, played) << "nothing reaches a closed output";
  }
  std::remove(wav.c_str());

  received = Received{};
  const SoundSink sink = {record, 0};
  sb16_set_sink(&sink);
  host_audio_close();
  boot();
  start_card(stream);
  play_ms(100);
  sb16_set_sink(nullptr);
  EXPECT_EQ(received.frames.size(), sb16_stats().frames_played);
  EXPECT_GT(received.frames.size(), 0u);
}

}  // namespace

// The virtual Sound Blaster 16. The DSP consumes its DMA channel at the programmed rate on the
// machine's time base: the number of frames played by time t is (t - start) * rate / second,
// so interrupts come exactly every block however late the device is advanced. Leans on
// platform/dma.h for the samples and the backplane for ports, schedule and IRQs; the played
// frames go to the sink a host backend registered.
#include "platform/sb16.h"

#include "platform/dma.h"
#include "platform/machine.h"
#include "platform/pc.h"

#include <atomic>
#include <cctype>
#include <cstring>

namespace {

constexpr uint32_t DEFAULT_RATE = 22050;
constexpr uint32_t MIN_RATE = 4000;
constexpr uint32_t MAX_RATE = 48000;
constexpr uint32_t CHUNK_UNITS = 512;  // samples moved per DMA call
constexpr int LOG_SIZE = 64;
constexpr uint8_t MODE_SIGNED = 0x10;
constexpr uint8_t MODE_STEREO = 0x20;

struct Card {
  // Settings taken from BLASTER at attach time.
  uint16_t port;
  int irq;
  int dma8;
  int dma16;
  // DSP.
  uint8_t reset_latch;
  uint8_t out[16];  // bytes waiting at base+0Ah
  int out_head;
  int out_count;
  uint8_t command;
  int args_needed;
  int args_have;
  uint8_t args[3];
  uint32_t rate;
  // The running output transfer.
  bool playing;
  bool paused;
  bool wide;  // 16-bit samples
  bool auto_init;
  uint8_t mode_byte;
  uint32_t block_units;    // samples per block
  uint32_t block_left;     // samples left in the current block
  MachineTime start_time;  // frames_done counts from here
  uint64_t frames_done;
  bool irq8_pending;  // the line is held until base+0Eh / base+0Fh is read
  bool irq16_pending;
  // Mixer.
  uint8_t mixer_index;
  uint8_t mixer[256];
  // Statistics and the command log.
  uint64_t frames_played;
  uint32_t blocks;
  uint32_t irqs_raised;
  uint32_t stalled_units;
  uint8_t log[LOG_SIZE];
  int log_start;
  int log_count;
};

Card card;

// Outside the card's state, which every reset clears: the host registers it before booting.
// Read inside the wake-up signal, so an atomic pointer.
std::atomic<const SoundSink*> sink{nullptr};

uint32_t sink_chunk_frames() {
  const SoundSink* s = sink.load(std::memory_order_relaxed);
  return s ? s->chunk_frames : 0;
}

int channels() { return (card.mode_byte & MODE_STEREO) ? 2 : 1; }

int transfer_channel() { return card.wide && card.dma16 >= 5 ? card.dma16 : card.dma8; }

// A 16-bit sample over an 8-bit channel takes two of its byte transfers.
uint32_t dma_units_per_sample() { return card.wide && transfer_channel() < 4 ? 2 : 1; }

MachineTime time_of_frame_count(uint64_t frames) {
  unsigned __int128 t = (unsigned __int128)frames * TIME_UNITS_PER_SECOND + card.rate - 1;
  return card.start_time + MachineTime(t / card.rate);
}

uint64_t frames_at(MachineTime now) {
  if (now <= card.start_time) return 0;
  unsigned __int128 f = (unsigned __int128)(now - card.start_time) * card.rate;
  return uint64_t(f / TIME_UNITS_PER_SECOND);
}

void push_out(uint8_t b) {
  if (card.out_count == 16) return;
  card.out[(card.out_head + card.out_count) % 16] = b;
  ++card.out_count;
}

int32_t sample_value(const uint8_t* p) {
  bool is_signed = (card.mode_byte & MODE_SIGNED) != 0;
  if (card.wide) {
    int32_t v = int32_t(uint16_t(p[0] | (p[1] << 8)));
    return is_signed ? int32_t(int16_t(v)) : v - 32768;
  }
  return is_signed ? int32_t(int8_t(p[0])) * 256 : (int32_t(p[0]) - 128) * 256;
}

// Converts `samples` delivered samples to mono 16-bit frames and hands them to the output.
void emit(const uint8_t* bytes, uint32_t samples) {
  int16_t frames[CHUNK_UNITS];
  uint32_t bytes_per_sample = card.wide ? 2 : 1;
  int ch = channels();
  int32_t gain = (card.mixer[0x22] >> 4) * (card.mixer[0x04] >> 4);  // 225 = full volume
  uint32_t n = 0;
  for (uint32_t i = 0; i < samples; i += uint32_t(ch)) {
    int32_t s = sample_value(bytes + i * bytes_per_sample);
    if (ch == 2 && i + 1 < samples) s = (s + sample_value(bytes + (i + 1) * bytes_per_sample)) / 2;
    if (gain != 225) s = s * gain / 225;
    frames[n++] = int16_t(s);
  }
  card.frames_played += n;
  const SoundSink* s = sink.load(std::memory_order_acquire);
  if (s && n > 0) s->play(frames, n, card.rate);
}

void raise_card_irq() {
  bool& pending = card.wide ? card.irq16_pending : card.irq8_pending;
  if (pending) return;  // the line is still high: no new edge until acknowledged
  pending = true;
  // IRQ 2 is wired to the slave's input 1 on an AT.
  pic_raise_irq(card.irq == 2 ? 9 : card.irq);
  ++card.irqs_raised;
}

void advance(MachineTime now) {
  if (!card.playing || card.paused) return;
  uint64_t due = frames_at(now);
  if (due <= card.frames_done) return;
  uint64_t todo = (due - card.frames_done) * uint64_t(channels());
  card.frames_done = due;
  int channel = transfer_channel();
  uint32_t per_sample = dma_units_per_sample();
  uint8_t bytes[CHUNK_UNITS * 2];
  // A sink that wants small hand-overs gets them even when the card is advanced late.
  uint32_t most = CHUNK_UNITS;
  uint64_t wanted = uint64_t(sink_chunk_frames()) * uint64_t(channels());
  if (wanted != 0 && wanted < most) most = uint32_t(wanted);
  while (todo > 0 && card.playing) {
    uint32_t chunk = most;
    if (todo < chunk) chunk = uint32_t(todo);
    if (card.block_left < chunk) chunk = card.block_left;
    uint32_t moved = dma_transfer(channel, bytes, chunk * per_sample) / per_sample;
    emit(bytes, moved);
    card.stalled_units += chunk - moved;  // no DMA: the DSP waits, the block does not advance
    card.block_left -= moved;
    todo -= chunk;
    if (card.block_left == 0) {
      ++card.blocks;
      raise_card_irq();
      if (card.auto_init)
        card.block_left = card.block_units;
      else
        card.playing = false;
    }
  }
}

MachineTime next_event() {
  if (!card.playing || card.paused) return TIME_NEVER;
  uint64_t ch = uint64_t(channels());
  uint64_t step = (card.block_left + ch - 1) / ch;
  uint64_t chunk = sink_chunk_frames();
  if (chunk != 0 && step > chunk) step = chunk;
  if (step == 0) step = 1;
  return time_of_frame_count(card.frames_done + step);
}

void sync(MachineTime now) { advance(now); }

void restart_clock(MachineTime now) {
  card.start_time = now;
  card.frames_done = 0;
}

void reset_mixer() {
  std::memset(card.mixer, 0, sizeof card.mixer);
  card.mixer[0x22] = 0xCC;
  card.mixer[0x04] = 0xCC;
}

void dsp_reset(MachineTime now) {
  advance(now);
  card.playing = false;
  card.paused = false;
  card.out_count = 0;
  card.args_needed = 0;
  card.args_have = 0;
  card.irq8_pending = false;
  card.irq16_pending = false;
  machine_reschedule();
}

int argument_count(uint8_t command) {
  if ((command & 0xF0) == 0xB0 || (command & 0xF0) == 0xC0) return 3;
  switch (command) {
    case 0x10:
    case 0x40:
    case 0xE0:
    case 0xE4:
      return 1;
    case 0x14:
    case 0x16:
    case 0x17:
    case 0x41:
    case 0x42:
    case 0x48:
    case 0x80:
      return 2;
    default:
      return 0;
  }
}

void start_output(uint8_t command, MachineTime now) {
  if (command & 0x08) return;  // input: this card has nothing to record from
  advance(now);
  card.wide = (command & 0xF0) == 0xB0;
  card.auto_init = (command & 0x04) != 0;
  card.mode_byte = card.args[0];
  card.block_units = uint32_t(card.args[1] | (card.args[2] << 8)) + 1;
  card.block_left = card.block_units;
  card.playing = true;
  card.paused = false;
  restart_clock(now);
  machine_reschedule();
}

void execute(MachineTime now) {
  uint8_t c = card.command;
  if ((c & 0xF0) == 0xB0 || (c & 0xF0) == 0xC0) {
    start_output(c, now);
    return;
  }
  switch (c) {
    case 0xE1:
      push_out(4);
      push_out(5);
      break;  // version 4.05
    case 0xE0:
      push_out(uint8_t(~card.args[0]));
      break;
    case 0x41:
    case 0x42: {
      advance(now);
      uint32_t rate = uint32_t(card.args[0] << 8 | card.args[1]);
      card.rate = rate < MIN_RATE ? MIN_RATE : rate > MAX_RATE ? MAX_RATE : rate;
      restart_clock(now);
      machine_reschedule();
      break;
    }
    case 0xD0:
    case 0xD5:
      advance(now);
      if (card.playing && card.wide == (c == 0xD5)) card.paused = true;
      machine_reschedule();
      break;
    case 0xD4:
    case 0xD6:
      if (card.playing && card.paused && card.wide == (c == 0xD6)) {
        card.paused = false;
        restart_clock(now);
      }
      machine_reschedule();
      break;
    case 0xD9:
    case 0xDA:
      advance(now);
      if (card.playing && card.wide == (c == 0xD9)) card.auto_init = false;
      break;
    case 0xF2:
    case 0xF3: {
      bool wide = card.wide;
      card.wide = (c == 0xF3);
      raise_card_irq();
      card.wide = wide;
      break;
    }
    default:
      break;  // speaker on/off and the rest change nothing here
  }
}

void write_command(uint8_t value, MachineTime now) {
  card.log[(card.log_start + card.log_count) % LOG_SIZE] = value;
  if (card.log_count < LOG_SIZE)
    ++card.log_count;
  else
    card.log_start = (card.log_start + 1) % LOG_SIZE;

  if (card.args_have < card.args_needed) {
    card.args[card.args_have++] = value;
    if (card.args_have == card.args_needed) {
      card.args_needed = 0;
      card.args_have = 0;
      execute(now);
    }
    return;
  }
  card.command = value;
  card.args_needed = argument_count(value);
  card.args_have = 0;
  if (card.args_needed == 0) execute(now);
}

uint8_t mixer_read() {
  switch (card.mixer_index) {
    case 0x80:
      return card.irq == 2 ? 1 : card.irq == 5 ? 2 : card.irq == 7 ? 4 : card.irq == 10 ? 8 : 0;
    case 0x81:
      return uint8_t((card.dma8 >= 0 ? 1 << card.dma8 : 0) | (card.dma16 >= 5 ? 1 << card.dma16 : 0));
    case 0x82:
      return uint8_t((card.irq8_pending ? 1 : 0) | (card.irq16_pending ? 2 : 0));
    default:
      return card.mixer[card.mixer_index];
  }
}

uint8_t read_port(uint16_t port, MachineTime now) {
  switch (port - card.port) {
    case 0x04:
      return card.mixer_index;
    case 0x05:
      return mixer_read();
    case 0x0A: {
      if (card.out_count == 0) return 0xFF;
      uint8_t b = card.out[card.out_head];
      card.out_head = (card.out_head + 1) % 16;
      --card.out_count;
      return b;
    }
    case 0x0C:
      return 0x7F;  // never busy
    case 0x0E:
      advance(now);
      card.irq8_pending = false;
      return uint8_t((card.out_count ? 0x80 : 0) | 0x7F);
    case 0x0F:
      advance(now);
      card.irq16_pending = false;
      return 0xFF;
    default:
      return 0xFF;
  }
}

void write_port(uint16_t port, uint8_t value, MachineTime now) {
  switch (port - card.port) {
    case 0x04:
      card.mixer_index = value;
      break;
    case 0x05:
      advance(now);
      if (card.mixer_index == 0x00)
        reset_mixer();
      else
        card.mixer[card.mixer_index] = value;
      break;
    case 0x06:
      if (value & 1) {
        dsp_reset(now);
        card.reset_latch = 1;
      } else if (card.reset_latch) {
        card.reset_latch = 0;
        push_out(0xAA);
      }
      break;
    case 0x0C:
      write_command(value, now);
      break;
    default:
      break;
  }
}

// The card's own reading of BLASTER: A hex port (220h, 240h, 260h or 280h, as its jumpers allow),
// I, D and H decimal; other settings ignored.
void configure_from_blaster() {
  card.port = 0x220;
  card.irq = 5;
  card.dma8 = 1;
  card.dma16 = 5;
  const char* text = dos_getenv("BLASTER");
  if (!text) return;
  int dma16 = -1;
  for (const char* p = text; *p;) {
    char letter = char(std::toupper(uint8_t(*p)));
    if (letter == ' ' || letter == '\t') {
      ++p;
      continue;
    }
    ++p;
    int value = 0, digits = 0;
    int base = letter == 'A' ? 16 : 10;
    while (*p && !std::isspace(uint8_t(*p))) {
      int d = std::isdigit(uint8_t(*p))                    ? *p - '0'
              : (base == 16 && std::isxdigit(uint8_t(*p))) ? std::toupper(uint8_t(*p)) - 'A' + 10
                                                           : -1;
      if (d < 0 || digits == (base == 16 ? 4 : 3)) break;
      value = value * base + d;
      ++digits;
      ++p;
    }
    while (*p && !std::isspace(uint8_t(*p))) ++p;
    if (digits == 0) continue;
    // Only the card's own jumper settings: a stray address would map the card over the
    // interrupt controllers, the DMA controllers or the keyboard and silence them.
    if (letter == 'A' && (value == 0x220 || value == 0x240 || value == 0x260 || value == 0x280))
      card.port = uint16_t(value);
    if (letter == 'I' && value <= 15) card.irq = value;
    if (letter == 'D' && value <= 3) card.dma8 = value;
    if (letter == 'H') dma16 = value;
  }
  card.dma16 = dma16 >= 5 && dma16 <= 7 ? dma16 : -1;
}

const MachineDevice DEVICE = {next_event, advance};

}  // namespace

void sb16_attach() {
  if (machine_config().sound_output) machine_set_default_env("BLASTER", "A220 I5 D1 H5 T6");
  std::memset(&card, 0, sizeof card);
  configure_from_blaster();
  card.rate = DEFAULT_RATE;
  reset_mixer();
  for (int i = 0; i < 8; ++i) dma_set_sync(i, nullptr);
  dma_set_sync(card.dma8, sync);
  if (card.dma16 >= 5) dma_set_sync(card.dma16, sync);
  machine_map_ports(card.port, uint16_t(card.port + 0x0F), read_port, write_port);
  machine_add_device(&DEVICE);
}

void sb16_set_sink(const SoundSink* s) { sink.store(s, std::memory_order_release); }

Sb16Stats sb16_stats() {
  Sb16Stats s{};
  s.port = card.port;
  s.irq = card.irq;
  s.dma8 = card.dma8;
  s.dma16 = card.dma16;
  s.playing = card.playing;
  s.paused = card.paused;
  s.bits = card.wide ? 16 : 8;
  s.rate = card.rate;
  s.block_units = card.block_units;
  s.mode_byte = card.mode_byte;
  s.frames_played = card.frames_played;
  s.blocks = card.blocks;
  s.irqs_raised = card.irqs_raised;
  s.stalled_units = card.stalled_units;
  s.mixer_master = card.mixer[0x22];
  s.mixer_voice = card.mixer[0x04];
  return s;
}

int sb16_dsp_log(uint8_t* out, int max) {
  int n = card.log_count < max ? card.log_count : max;
  for (int i = 0; i < n; ++i) out[i] = card.log[(card.log_start + i) % LOG_SIZE];
  return n;
}

void sb16_clear_dsp_log() {
  card.log_start = 0;
  card.log_count = 0;
}

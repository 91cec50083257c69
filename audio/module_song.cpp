// Song-level sequencing of the module player: ticks, rows, orders (with the 254 skip and 255 end
// markers), speed, tempo and global volume with their slides, pattern loops, breaks, jumps,
// row delays, the module fade, and the render loop that turns ticks into frames. Channel work
// is handed to the channel engine (module_channel.cpp, module_render.cpp).
#include <cstdlib>
#include <cstring>

#include "audio/module_internal.h"

// The defaults hold before module_init runs: full fade level, a usable rate and no instrument
// selected on the channels.
ModuleSong module_song = [] {
  ModuleSong m{};
  m.rate = 11025;
  m.fade_level = m.fade_start = m.fade_target = 127;
  m.tempo = 125;
  m.speed = 6;
  m.frames_per_tick = 1;
  for (ModuleChannel& ch : m.channels) ch.instrument_index = -1;
  return m;
}();

void module_init(int32_t rate) {
  module_song.rate = rate > 0 ? rate : 11025;
  for (ModuleChannel& ch : module_song.channels) {
    ch.instrument_index = -1;
    ch.instrument = nullptr;
  }
}

void module_set_load_callback(ModuleLoadCallback fn) { module_song.load_callback = fn; }

// Safe to repeat: freed pointers are cleared at once, and free accepts null. The output rate and
// the load callback survive.
void module_unload() {
  ModuleSong& m = module_song;
  m.loaded = m.playing = m.paused = 0;
  m.wrapped = 0;
  for (ModuleInstrument& ins : m.instruments) {
    std::free(ins.data);
    ins = ModuleInstrument{};
  }
  for (ModulePattern& pat : m.patterns) {
    std::free(pat.packed);
    pat = ModulePattern{};
  }
  for (ModuleChannel& ch : m.channels) module_channel_reset(&ch);
  for (ChannelMemory& mem : m.memory) mem = ChannelMemory{};
  m.fade_level = m.fade_start = m.fade_target = 127;
  m.fade_length = m.fade_elapsed = 0;
  m.order_count = m.instrument_count = m.pattern_count = m.used_channels = 0;
  std::memset(m.channel_map, MODULE_UNUSED_CHANNEL, sizeof m.channel_map);
}

static uint32_t frames_per_tick(int tempo) {
  // This is rate * 2.5 / tempo in whole numbers: 11025 Hz at tempo 125 gives 220 frames. The
  // minimum of 1 keeps module_render moving forward.
  uint32_t f = (uint32_t)module_song.rate * 5 / (2 * (uint32_t)(tempo > 0 ? tempo : 125));
  return f < 1 ? 1 : f;
}

// ---- Song-level effects ----

static void pattern_loop(int pattern_channel, int y) {
  ModuleSong& m = module_song;
  // Extended mode keeps a loop start and counter for each pattern channel, while the other mode
  // shares one pair across the song. In both, y = 0 marks the start and another y sets the number
  // of repeats, so y = 2 plays the rows three times.
  if (m.extended) {
    ChannelMemory& mem = m.memory[pattern_channel];
    if (y == 0) {
      mem.loop_row = m.row;
      return;
    }
    if (mem.loop_count != 0) {
      if (--mem.loop_count == 0) {
        // A finished loop moves its start to the next row, so a later loop command without its own
        // start mark doesn't reach back over this one.
        mem.loop_row = m.row + 1;
        return;
      }
    } else {
      mem.loop_count = y;
    }
    m.loop_pending = 1;
    m.loop_target = mem.loop_row;
    return;
  }
  if (y == 0) {
    m.loop_row = m.row;
    return;
  }
  if (m.loop_count != 0) {
    if (--m.loop_count == 0) return;
  } else {
    m.loop_count = y;
  }
  m.loop_pending = 1;
  m.loop_target = m.loop_row;
}

// Jumps, breaks and loops are only noted here, and module_advance_position carries them out once
// the whole row has been read. When several channels give the same kind, the last one counts.
static void song_effect(int pattern_channel, uint8_t command, uint8_t info) {
  ModuleSong& m = module_song;
  const int x = info >> 4, y = info & 15;
  if (command == CMD('A')) {
    // Zero is ignored, which keeps the speed at 1 or more so that a row lasts at least one tick.
    if (info != 0) m.speed = info;
  } else if (command == CMD('B')) {
    m.jump_pending = 1;
    m.jump_order = info;
  } else if (command == CMD('C')) {
    // The row is written as two decimal digits, so 0x12 means row 12, not 18. Results of 64 and
    // above are ignored.
    int r = 10 * x + y;
    if (r < 64) {
      m.break_pending = 1;
      m.break_row = r;
    }
  } else if (command == CMD('S')) {
    if (x == 0xB)
      pattern_loop(pattern_channel, y);
    else if (x == 0xE) {
      // The first non-zero row delay in a row wins, whereas the fine delays below add up over the
      // channels.
      if (m.pattern_delay == 0 && y != 0) m.pattern_delay = y;
    } else if (x == 0x6 && m.extended) {
      m.fine_delay += y;
    }
  } else if (command == CMD('T')) {
    if (!m.extended) {
      if (info >= 33) m.tempo = info;
    } else if (info < 0x20) {
      // A high digit of zero slides down and others slide up: 0x03 gives -3 and 0x13 gives +3 for
      // each later tick of the row.
      m.memory[pattern_channel].tempo_slide = x == 0 ? -y : y;
    } else {
      m.tempo = info;
    }
  } else if (command == CMD('V')) {
    if (info <= 64) m.global_volume = 2 * info;
  } else if (command == CMD('W') && m.extended) {
    m.memory[pattern_channel].global_slide = module_decode_nw(info, &m.global_volume, 128, 1);
  }
}

// Parameter memory: a zero information recalls the memory, a non-zero one is stored.
static void recall(uint8_t* memory, uint8_t* info) {
  if (*info == 0)
    *info = *memory;
  else
    *memory = *info;
}

// Must run before song_effect and module_channel_row, as it replaces a zero info with the
// remembered one. In extended mode S, T and W are remembered by pattern channel, so they work even
// without a mixer channel.
static void apply_memory(int pattern_channel, ModuleChannel* ch, uint8_t command, uint8_t* info) {
  ModuleSong& m = module_song;
  if (m.extended) {
    if (command == CMD('S'))
      recall(&m.memory[pattern_channel].s_memory, info);
    else if (command == CMD('T'))
      recall(&m.memory[pattern_channel].t_memory, info);
    else if (command == CMD('W'))
      recall(&m.memory[pattern_channel].w_memory, info);
    if (!ch) return;
    switch (command) {
      case CMD('D'):
      case CMD('K'):
      case CMD('L'):
        recall(&ch->mem_dkl, info);
        break;
      case CMD('E'):
      case CMD('F'):
      case CMD('G'):
        recall(&ch->mem_efg, info);
        break;
      case CMD('I'):
        recall(&ch->mem_i, info);
        break;
      case CMD('J'):
        recall(&ch->mem_j, info);
        break;
      case CMD('N'):
        recall(&ch->mem_n, info);
        break;
      case CMD('Q'):
        recall(&ch->mem_q, info);
        break;
      default:
        break;
    }
    return;
  }
  if (!ch) return;
  switch (command) {
    case CMD('D'):
    case CMD('E'):
    case CMD('F'):
    case CMD('I'):
    case CMD('J'):
    case CMD('K'):
    case CMD('L'):
    case CMD('Q'):
    case CMD('R'):
    case CMD('S'):
      // Outside extended mode these commands share a single memory, so D with 04 followed by E
      // with 00 runs as E with 04.
      recall(&ch->memory, info);
      break;
    default:
      break;
  }
}

static void module_process_row() {
  ModuleSong& m = module_song;
  if (m.pattern < 0 || m.pattern >= MODULE_MAX_PATTERNS) return;
  const ModulePattern& pat = m.patterns[m.pattern];
  if (!pat.packed || m.row < 0 || m.row >= MODULE_ROWS) return;
  const uint8_t* p = pat.packed;
  uint32_t at = pat.row_start[m.row];
  while (at < pat.length) {
    uint8_t b = p[at++];
    if (b == 0) break;
    int c = b & 31;
    ModuleEntry e{MODULE_NOTE_NONE, 0, 0, 0, 0, false};
    bool has_command = false;
    if (b & 32) {
      e.note = p[at];
      e.instrument = p[at + 1];
      at += 2;
    }
    if (b & 64) {
      e.volume = p[at++];
      e.has_volume = true;
    }
    if (b & 128) {
      e.command = p[at];
      e.info = p[at + 1];
      at += 2;
      has_command = e.command != 0;
    }
    if (m.extended) {
      if (has_command && e.command == CMD('S')) {
        // Drops the whole entry, note and volume included. Its bytes are already consumed, so the
        // walk goes on at the next entry.
        if (e.info == 0xD0) continue;
        // Here only the command is dropped and the note still plays. As this comes before
        // apply_memory, the dropped value isn't remembered.
        if (e.info == 0xC0 ||
            ((e.info & 0xF0) == 0xA0 && (e.info >= 0xA8 || (m.channel_settings[c] & 127) > 15))) {
          e.command = 0;
          e.info = 0;
          has_command = false;
        }
      }
      if (e.has_volume) {
        // Extended mode treats volumes 128 to 192 as absent and the other values from 65 to 254 as
        // 64. 255 is passed on unchanged.
        if (e.volume >= 128 && e.volume <= 192)
          e.has_volume = false;
        else if ((e.volume >= 65 && e.volume <= 127) || (e.volume >= 193 && e.volume <= 254))
          e.volume = 64;
      }
    }
    // A pattern channel without a mixer channel plays no notes, but its song-level commands such
    // as speed and jumps still take effect.
    int used = m.channel_map[c];
    ModuleChannel* ch = used != MODULE_UNUSED_CHANNEL ? &m.channels[used] : nullptr;
    if (has_command) {
      apply_memory(c, ch, e.command, &e.info);
      song_effect(c, e.command, e.info);
    } else {
      e.command = 0;
    }
    if (ch) module_channel_row(ch, e);
  }
}

static bool position_valid(int position) {
  ModuleSong& m = module_song;
  return position >= 0 && position < m.order_count && m.orders[position] != MODULE_ORDER_END &&
         m.orders[position] != MODULE_ORDER_SKIP;
}

// Runs within a row's first tick, so position, row and pattern already name the next row while the
// current one plays its later ticks.
static void module_advance_position() {
  ModuleSong& m = module_song;
  int position = m.position, row;
  // A pending loop takes precedence over breaks and jumps in the same row.
  if (m.loop_pending) {
    row = m.loop_target;
    if (row > MODULE_ROWS - 1) {  // a loop row past the pattern's end moves on
      position++;
      row = 0;
    }
  } else {
    if (m.break_pending) {
      position = m.position + 1;
      row = m.break_row;
    } else {
      row = m.row + 1;
    }
    // A jump alone goes to row 0, and a jump with a break uses both: order 5 with break row 12
    // starts order 5 at row 12.
    if (m.jump_pending) {
      position = m.jump_order;
      if (!m.break_pending) row = 0;
    }
    if (!m.jump_pending && !m.break_pending && row > MODULE_ROWS - 1) {
      position++;
      row = 0;
    }
  }
  while (position < m.order_count && m.orders[position] == MODULE_ORDER_SKIP) position++;
  // The end of the song leads back to the first order that isn't a skip, at row 0, and sets
  // wrapped.
  if (position >= m.order_count || m.orders[position] == MODULE_ORDER_END) {
    position = 0;
    while (position < m.order_count && m.orders[position] == MODULE_ORDER_SKIP) position++;
    row = 0;
    m.wrapped = 1;
  }
  // Reached when even the restart finds nothing to play, as with an order list that holds only
  // skips or starts with an end marker.
  if (!position_valid(position)) {
    m.playing = 0;
    return;
  }
  // Entering another order or starting at row 0 forgets the shared loop. A loop back to row 0 is
  // exempt, since clearing its counter would make it repeat for ever.
  if (position != m.position || (row == 0 && !m.loop_pending)) m.loop_row = m.loop_count = 0;
  m.position = position;
  m.row = row;
  m.pattern = m.orders[position] < m.pattern_count ? m.orders[position] : 0;
}

void module_tick() {
  ModuleSong& m = module_song;
  const int n = m.used_channels;
  // Taken before any row or effect changes the channels, so it holds the level at the end of the
  // previous tick.
  for (int i = 0; i < n; i++) m.channels[i].tick_output = module_channel_output(&m.channels[i]);
  if (m.ticks_left == 0) {
    m.jump_pending = m.break_pending = m.loop_pending = 0;
    m.pattern_delay = m.fine_delay = 0;
    m.tick = 0;
    for (int i = 0; i < n; i++) module_channel_row_reset(&m.channels[i]);
    for (ChannelMemory& mem : m.memory) mem.tempo_slide = mem.global_slide = 0;
    module_process_row();
    if (!m.playing) return;
    for (int i = 0; i < n; i++) module_channel_first_tick(&m.channels[i]);
    module_advance_position();
    // Speed 6 with a row delay of 2 and a fine delay of 3 gives 6 * 3 + 3 = 21 ticks.
    m.ticks_left = m.speed * (m.pattern_delay + 1) + m.fine_delay;
  } else {
    m.tick++;
    for (int i = 0; i < n; i++) module_channel_later_tick(&m.channels[i]);
    // Slides from several channels add up, with the limits applied after each one. They were
    // cleared at the row's start, so a slide lasts for its own row only.
    for (ChannelMemory& mem : m.memory) {
      m.tempo += mem.tempo_slide;
      m.tempo = m.tempo < 32 ? 32 : m.tempo > 255 ? 255 : m.tempo;
      m.global_volume += mem.global_slide;
      m.global_volume = m.global_volume < 0 ? 0 : m.global_volume > 128 ? 128 : m.global_volume;
    }
  }
  if (m.ticks_left > 0) m.ticks_left--;
  for (int i = 0; i < n; i++) module_update_pitch(&m.channels[i]);
  // Counts the length of the tick just played, as frames_per_tick is updated last. Going from 127
  // to 0 over 1000 frames, 220 elapsed frames give 127 - 27 = 100. This precedes
  // module_update_volume so that the new level applies in this tick.
  if (m.fade_length != 0) {
    m.fade_elapsed += m.frames_per_tick;
    if (m.fade_elapsed < m.fade_length) {
      m.fade_level = m.fade_start +
                     (int)((int64_t)(m.fade_target - m.fade_start) * m.fade_elapsed / (int64_t)m.fade_length);
    } else {
      m.fade_level = m.fade_target;
      m.fade_length = 0;
    }
  }
  for (int i = 0; i < n; i++) module_update_volume(&m.channels[i]);
  // Done last so that a tempo change made in this tick already sets the tick's own length, which
  // module_render reads next.
  m.frames_per_tick = frames_per_tick(m.tempo);
}

static void render_frames(int16_t* out, uint32_t k) {
  ModuleSong& m = module_song;
  int32_t acc[MODULE_BLOCK];
  while (k > 0) {
    uint32_t block = k < (uint32_t)MODULE_BLOCK ? k : (uint32_t)MODULE_BLOCK;
    std::memset(acc, 0, block * sizeof acc[0]);
    for (int i = 0; i < m.used_channels; i++) module_channel_render(&m.channels[i], acc, block);
    for (uint32_t j = 0; j < block; j++) {
      int32_t v = acc[j];
      // Channel sums can exceed 16 bits, so they are limited here instead of wrapping round.
      out[j] = (int16_t)(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
    }
    out += block;
    k -= block;
  }
}

void module_render(int16_t* buffer, uint32_t n) {
  ModuleSong& m = module_song;
  if (!buffer) return;
  if (!m.loaded || !m.playing || m.paused) {
    std::memset(buffer, 0, n * sizeof buffer[0]);
    return;
  }
  while (n > 0) {
    // The remainder of a tick carries over between calls, so buffer size doesn't affect timing.
    // With 220-frame ticks, a first buffer of 500 takes 220, 220 and 60, leaving 160 for the next
    // call.
    if (m.frames_left == 0) {
      module_tick();
      if (!m.playing) {
        std::memset(buffer, 0, n * sizeof buffer[0]);
        return;
      }
      m.frames_left = m.frames_per_tick;
    }
    uint32_t k = n < m.frames_left ? n : m.frames_left;
    render_frames(buffer, k);
    buffer += k;
    n -= k;
    m.frames_left -= k;
  }
}

// Starts from the current level, so a new fade can replace a running one without a jump. 50
// percent gives a target of 63 on the 0 to 127 scale.
void module_fade_to(int percent, uint32_t ms) {
  ModuleSong& m = module_song;
  percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
  m.fade_start = m.fade_level;
  m.fade_target = percent * 127 / 100;
  m.fade_elapsed = 0;
  uint64_t length = (uint64_t)ms * (uint32_t)m.rate / 1000;
  m.fade_length = length > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)length;
  // With no length, module_tick skips its fade step, so the level has to be set here. It reaches
  // the channels at the next tick.
  if (m.fade_length == 0) m.fade_level = m.fade_target;
}

// S3M loader: reads the header, channel settings, orders, instruments (8-bit unsigned mono in
// memory, whatever the file stores) and packed patterns with their row offsets, then places the
// song at its first playable order. Files are opened with dos_fopen; the mixer's load callback
// runs after every block so the sound keeps flowing while a module loads.
#include <cstdlib>
#include <cstring>

#include "audio/module_internal.h"
#include "platform/pc.h"

// No DOS machine holds more than this in one sample; a larger length is a damaged header.
static constexpr uint32_t MAX_SAMPLE_LENGTH = 1u << 24;

static uint16_t get16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
static uint32_t get32(const uint8_t* p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// A short read counts as failure. On success the file is left just past the bytes read, and
// read_pattern relies on that to carry on with its packed data.
static bool read_at(FILE* f, long offset, void* out, size_t bytes) {
  if (std::fseek(f, offset, SEEK_SET) != 0) return false;
  return std::fread(out, 1, bytes, f) == bytes;
}

static void call_back() {
  if (module_song.load_callback) module_song.load_callback();
}

// Clears the slot first, so each early MODULE_READ_OK leaves an instrument with null data, which
// the renderer treats as silent. Sample memory belongs to module_song and is freed by
// module_unload, also after a failed load.
static int read_instrument(FILE* f, uint16_t para, ModuleInstrument* ins) {
  *ins = ModuleInstrument{};
  if (para == 0) return MODULE_READ_OK;
  uint8_t h[36];
  if (!read_at(f, (long)para * 16, h, sizeof h)) return MODULE_READ_FAILED;
  uint32_t length = get32(h + 16);
  if (h[0] != 1 || h[30] != 0 || length == 0) return MODULE_READ_OK;
  // The sample's address is a 24-bit paragraph number with its high byte stored ahead of the low
  // word. High byte 1 and low word 2 give 0x10002 * 16 = 0x100020.
  uint32_t data_at = (((uint32_t)h[13] << 16) + get16(h + 14)) * 16;
  int flags = h[31];
  ins->loop = flags & 1;
  ins->loop_begin = get32(h + 20);
  ins->loop_end = get32(h + 24);
  ins->volume = h[28] > 64 ? 64 : h[28];
  ins->rate = get32(h + 32);
  // note_period divides by the rate and gives no period for zero, so a missing rate becomes 8363,
  // the middle C rate.
  if (ins->rate == 0) ins->rate = 8363;
  if (length > MAX_SAMPLE_LENGTH) return MODULE_READ_NO_MEMORY;
  ins->data = (uint8_t*)std::malloc(length);
  if (!ins->data) return MODULE_READ_NO_MEMORY;
  // Set only once the memory exists, so a non-zero length implies valid data.
  ins->length = length;

  const int bytes = (flags & 4) ? 2 : 1;
  const int stored_channels = (flags & 2) ? 2 : 1;
  // Signed samples become unsigned by adding 128 with wraparound: -128 (0x80) becomes 0 and 0
  // becomes 128, the silent level.
  const uint8_t bias = module_song.signed_samples ? 128 : 0;
  uint8_t block[128 * 2];
  for (int c = 0; c < stored_channels; c++) {
    // Length counts sample frames, not bytes, and the second channel follows the whole first one.
    // With 1000 frames of 16 bits it starts 2000 bytes later.
    long at = (long)data_at + (long)c * (long)length * bytes;
    bool ok = std::fseek(f, at, SEEK_SET) == 0;
    uint32_t done = 0;
    while (ok && done < length) {
      uint32_t want = length - done < 128 ? length - done : 128;
      size_t got = std::fread(block, 1, want * bytes, f) / bytes;
      for (uint32_t i = 0; i < got; i++) {
        uint8_t v = (uint8_t)(block[i * bytes + bytes - 1] + bias);  // 16-bit: the high byte
        // The first channel is stored as it is and the second is averaged into it, so 100 and then
        // 200 give 150.
        uint8_t* s = &ins->data[done + i];
        *s = c == 0 ? v : (uint8_t)((v + *s) / 2);
      }
      done += (uint32_t)got;
      call_back();
      if (got < want) ok = false;
    }
    // A truncated sample still loads, with its missing tail set to silence. If only the second
    // channel is short, the tail keeps the first channel's values.
    if (c == 0 && done < length) std::memset(ins->data + done, 128, length - done);
  }
  return MODULE_READ_OK;
}

static int read_pattern(FILE* f, uint16_t para, ModulePattern* pat) {
  *pat = ModulePattern{};
  if (para == 0) return MODULE_READ_OK;
  uint8_t h[2];
  if (!read_at(f, (long)para * 16, h, 2)) return MODULE_READ_FAILED;
  uint32_t length = get16(h);
  if (length == 0) return MODULE_READ_OK;
  // The eight spare zero bytes cover an entry cut off at the end of the data. Its flag byte can
  // ask for up to five more bytes, which module_process_row reads without checking the length.
  pat->packed = (uint8_t*)std::calloc(length + 8, 1);
  if (!pat->packed) return MODULE_READ_NO_MEMORY;
  pat->length = length;
  uint32_t done = 0;
  while (done < length) {
    uint32_t want = length - done < 256 ? length - done : 256;
    size_t got = std::fread(pat->packed + done, 1, want, f);
    done += (uint32_t)got;
    call_back();
    if (got < want) break;  // the rest stays zero: empty rows
  }
  // Rows that the scan below doesn't reach start at the end of the data and so play as empty. Row
  // 0 keeps offset 0 from the clearing above.
  for (int r = 1; r < MODULE_ROWS; r++) pat->row_start[r] = length;
  const uint8_t* p = pat->packed;
  uint32_t at = 0;
  int row = 0;
  while (at < length && row < MODULE_ROWS - 1) {
    uint8_t b = p[at++];
    // A zero byte ends a row, and the next one starts right after it. If row 0 holds one entry
    // with note and instrument, its bytes are flag, note, instrument, zero, and row 1 starts at 4.
    if (b == 0) {
      pat->row_start[++row] = at;
      continue;
    }
    if (b & 32) at += 2;
    if (b & 64) at += 1;
    if (b & 128) at += 2;
  }
  for (int r = 1; r < MODULE_ROWS; r++)
    if (pat->row_start[r] > length) pat->row_start[r] = length;
  return MODULE_READ_OK;
}

// Passes over skip markers only, so the result may be the position of an end marker, which the
// caller must check for. -1 means there is nothing but skips.
static int first_playable_order() {
  for (int i = 0; i < module_song.order_count; i++)
    if (module_song.orders[i] != MODULE_ORDER_SKIP) return i;
  return -1;
}

// Fills module_song directly and returns at the first failure with the song half built.
// module_read then has to unload it.
static int read_module(FILE* f) {
  ModuleSong& m = module_song;
  uint8_t sig[4];
  if (!read_at(f, 44, sig, 4)) return MODULE_READ_FAILED;
  if (std::memcmp(sig, "SCRM", 4) != 0) return MODULE_READ_NOT_S3M;
  uint8_t h[64];
  if (!read_at(f, 0, h, sizeof h)) return MODULE_READ_FAILED;
  int orders = get16(h + 32), instruments = get16(h + 34), patterns = get16(h + 36);
  int flags = get16(h + 38), version = get16(h + 40);
  m.extended = (version & 0xF000) == 0x4000 && version != 0x4100;
  m.first_tick_slides = !m.extended && ((flags & 64) || version == 0x1300);
  m.signed_samples = get16(h + 42) == 1;
  // Global volume runs from 0 to 128 in memory, twice the file's 0 to 64, so 40 becomes 80. Larger
  // stored values count as full volume.
  m.global_volume = h[48] <= 64 ? 2 * h[48] : 128;
  m.speed = (h[49] == 0 || (h[49] == 255 && !m.extended)) ? 6 : h[49];
  m.tempo = h[50] >= 33 ? h[50] : 125;
  m.master_volume = h[51] & 127;

  if (!read_at(f, 64, m.channel_settings, 32)) return MODULE_READ_FAILED;
  m.used_channels = 0;
  for (int c = 0; c < MODULE_PATTERN_CHANNELS; c++) {
    m.channel_map[c] = MODULE_UNUSED_CHANNEL;
    // Enabled channels get mixer channels in ascending order. Settings 0, 255, 8 map to 0, unused,
    // 1. Once MODULE_CHANNELS are taken, the remaining ones stay unused.
    if (m.channel_settings[c] < 16 && m.used_channels < MODULE_CHANNELS)
      m.channel_map[c] = (uint8_t)m.used_channels++;
  }
  // Orders, then the two parapointer tables, all in one run from offset 96.
  uint32_t table_bytes = (uint32_t)orders + 2u * instruments + 2u * patterns;
  uint8_t* table = (uint8_t*)std::malloc(table_bytes + 1);
  if (!table) return MODULE_READ_NO_MEMORY;
  if (!read_at(f, 96, table, table_bytes)) {
    std::free(table);
    return MODULE_READ_FAILED;
  }
  m.order_count = orders < MODULE_MAX_ORDERS ? orders : MODULE_MAX_ORDERS;
  std::memcpy(m.orders, table, m.order_count);
  m.instrument_count = instruments < MODULE_MAX_INSTRUMENTS ? instruments : MODULE_MAX_INSTRUMENTS;
  m.pattern_count = patterns < MODULE_MAX_PATTERNS ? patterns : MODULE_MAX_PATTERNS;
  uint16_t ins_para[MODULE_MAX_INSTRUMENTS], pat_para[MODULE_MAX_PATTERNS];
  for (int i = 0; i < m.instrument_count; i++) ins_para[i] = get16(table + orders + 2 * i);
  // The offsets use the file's own counts, not the clamped ones, because the tables keep their
  // full size in the file even when only part of them is loaded.
  for (int i = 0; i < m.pattern_count; i++) pat_para[i] = get16(table + orders + 2 * instruments + 2 * i);
  std::free(table);

  for (int i = 0; i < m.instrument_count; i++) {
    int r = read_instrument(f, ins_para[i], &m.instruments[i]);
    if (r != MODULE_READ_OK) return r;
  }
  for (int i = 0; i < m.pattern_count; i++) {
    int r = read_pattern(f, pat_para[i], &m.patterns[i]);
    if (r != MODULE_READ_OK) return r;
  }
  return MODULE_READ_OK;
}

// The previous song is unloaded before the file is opened, so it is gone even when opening fails.
int module_read(const char* name) {
  module_unload();
  FILE* f = name ? dos_fopen(name, "rb") : nullptr;
  if (!f) return MODULE_READ_CANNOT_OPEN;
  int r = read_module(f);
  std::fclose(f);
  if (r != MODULE_READ_OK) {
    module_unload();
    return r;
  }
  ModuleSong& m = module_song;
  m.loaded = 1;
  m.random = 0x2545F491u;
  int first = first_playable_order();
  if (first < 0 || m.orders[first] == MODULE_ORDER_END) return MODULE_READ_OK;  // loaded, silent
  m.position = first;
  m.row = 0;
  m.pattern = m.orders[first] < m.pattern_count ? m.orders[first] : 0;
  m.tick = 0;
  // With no ticks and no frames left, the first module_render call runs module_tick at once, and
  // that tick starts a new row.
  m.ticks_left = 0;
  m.frames_per_tick = 1;
  m.frames_left = 0;
  m.pattern_delay = m.fine_delay = 0;
  m.break_pending = m.jump_pending = m.loop_pending = 0;
  m.loop_row = m.loop_count = 0;
  for (ModuleChannel& ch : m.channels) module_channel_reset(&ch);
  for (ChannelMemory& mem : m.memory) mem = ChannelMemory{};
  m.playing = 1;
  return MODULE_READ_OK;
}

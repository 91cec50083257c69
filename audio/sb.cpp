// The Sound Blaster 16 driver: BLASTER parsing, the DSP's reset and command protocol, 8237 DMA
// programming for auto-initialise playback, the card's IRQ on the master or slave 8259, and
// the DMA position read back from the controller's current count.
// Leans on platform/pc.h; the interrupt counter lives with the ring (audio/ring.h).
#include "audio/sb.h"

#include "audio/ring.h"

#include <cctype>

SbConfig sb_config = {0, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, nullptr};

namespace {

constexpr int POLL_LIMIT = 65535;

constexpr uint16_t DSP_RESET = 0x06;
constexpr uint16_t DSP_READ = 0x0A;
constexpr uint16_t DSP_WRITE = 0x0C;
constexpr uint16_t DSP_READ_STATUS = 0x0E;  // also acknowledges an 8-bit interrupt
constexpr uint16_t DSP_ACK_16 = 0x0F;
constexpr uint16_t MIXER_INDEX = 0x04;
constexpr uint16_t MIXER_DATA = 0x05;

constexpr uint16_t PIC_MASTER_COMMAND = 0x20;
constexpr uint16_t PIC_MASTER_MASK = 0x21;
constexpr uint16_t PIC_SLAVE_COMMAND = 0xA0;
constexpr uint16_t PIC_SLAVE_MASK = 0xA1;
constexpr uint8_t PIC_EOI = 0x20;

constexpr uint8_t DMA_MODE_PLAY = 0x58;  // single, increment, auto-initialise, memory to device

const uint8_t DMA_ADDRESS_PORT[8] = {0x00, 0x02, 0x04, 0x06, 0xC0, 0xC4, 0xC8, 0xCC};
const uint8_t DMA_COUNT_PORT[8] = {0x01, 0x03, 0x05, 0x07, 0xC2, 0xC6, 0xCA, 0xCE};
const uint8_t DMA_PAGE_PORT[8] = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};

uint16_t port(uint16_t offset) { return uint16_t(sb_config.port + offset); }

void dsp_write(uint8_t b) {
  for (int i = 0; i < POLL_LIMIT && (inportb(port(DSP_WRITE)) & 0x80); ++i) {}
  outportb(port(DSP_WRITE), b);  // sent even when the wait ran out
}

bool dsp_data_ready() {
  for (int i = 0; i < POLL_LIMIT && !(inportb(port(DSP_READ_STATUS)) & 0x80); ++i) {}
  return (inportb(port(DSP_READ_STATUS)) & 0x80) != 0;
}

uint8_t dsp_read() { return inportb(port(DSP_READ)); }

uint8_t vector_of_irq(int irq) { return uint8_t(irq < 8 ? 0x08 + irq : 0x70 + (irq - 8)); }

uint16_t mask_port() { return sb_config.irq_on_slave ? PIC_SLAVE_MASK : PIC_MASTER_MASK; }

uint16_t dma_read_count() {
  int channel = sb_config.transfer_16bit ? sb_config.dma16 : sb_config.dma8;
  cpu_disable_interrupts();
  outportb(sb_config.transfer_16bit ? 0xD8 : 0x0C, 0);
  uint8_t low = inportb(DMA_COUNT_PORT[channel]);
  uint8_t high = inportb(DMA_COUNT_PORT[channel]);
  cpu_enable_interrupts();
  return uint16_t(low | (high << 8));
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

int32_t blaster_parse_hex(const char* text, int* digits) {
  int32_t value = 0;
  int n = 0;
  for (; n < 4; ++n) {
    char c = text[n];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else
      break;
    value = (value << 4) | d;
  }
  *digits = n;
  return value;
}

int32_t blaster_parse_dec(const char* text, int* digits) {
  int32_t value = 0;
  int n = 0;
  for (; n < 3 && text[n] >= '0' && text[n] <= '9'; ++n) value = value * 10 + (text[n] - '0');
  *digits = n;
  return value;
}

int sb_detect() {
  // Every detection starts from nothing: no defaults exist for A, I or D.
  sb_config.port = 0;
  sb_config.irq = -1;
  sb_config.dma8 = -1;
  sb_config.dma16 = -1;
  sb_config.irq_on_slave = 0;
  const char* text = dos_getenv("BLASTER");
  if (!text || !*text) return 1;
  bool have_a = false, have_i = false, have_d = false;
  const char* p = text;
  while (*p) {
    if (is_blank(*p)) {
      ++p;
      continue;
    }
    char letter = char(std::toupper(static_cast<unsigned char>(*p)));
    int digits = 0;
    // A setting written again decides alone, value and presence: an empty "I" after "I5"
    // must not leave irq 0 (the timer's line) counted as present.
    if (letter == 'A') {
      sb_config.port = blaster_parse_hex(p + 1, &digits);
      have_a = digits > 0;
    } else if (letter == 'I') {
      sb_config.irq = blaster_parse_dec(p + 1, &digits);
      have_i = digits > 0;
    } else if (letter == 'D') {
      sb_config.dma8 = blaster_parse_dec(p + 1, &digits);
      have_d = digits > 0;
    } else if (letter == 'H') {
      int32_t v = blaster_parse_dec(p + 1, &digits);
      sb_config.dma16 = digits > 0 ? v : -1;
    } else {
      while (*p && !is_blank(*p)) ++p;  // a setting we do not use, or stray text
      continue;
    }
    p += 1 + digits;
  }
  if (!have_a || !have_i || !have_d) return 1;
  if (sb_config.irq < 0 || sb_config.irq > 15 || sb_config.dma8 < 0 || sb_config.dma8 > 3) return 1;
  // Lines 0 and 1 are the system timer's and the keyboard's: a card handler there would take
  // their vectors without chaining, stopping the clock or the Esc key. No card, run silent.
  if (sb_config.irq == 0 || sb_config.irq == 1) return 1;
  if (sb_config.dma16 < 5 || sb_config.dma16 > 7) sb_config.dma16 = -1;
  sb_config.irq_on_slave = sb_config.irq >= 8;
  return 0;
}

int dsp_reset() {
  outportb(port(DSP_RESET), 1);
  for (int i = 0; i < 32; ++i) inportb(port(DSP_RESET));  // the reset pulse needs 3 us
  outportb(port(DSP_RESET), 0);
  if (!dsp_data_ready() || dsp_read() != 0xAA) return 2;
  dsp_write(0xE1);
  sb_config.dsp_major = dsp_data_ready() ? dsp_read() : 0;
  sb_config.dsp_minor = dsp_data_ready() ? dsp_read() : 0;
  return 0;
}

bool sb_has_dsp4() { return sb_config.dsp_major >= 4; }

bool sb_can_play_16bit() { return sb_config.dma16 >= 5 && sb_config.dma16 <= 7 && sb_has_dsp4(); }

void sb_mixer_full_volume() {
  outportb(port(MIXER_INDEX), 0x22);
  outportb(port(MIXER_DATA), 0xFF);
  outportb(port(MIXER_INDEX), 0x04);
  outportb(port(MIXER_DATA), 0xFF);
}

void sb_set_output_rate(uint16_t rate) {
  dsp_write(0x41);
  dsp_write(uint8_t(rate >> 8));
  dsp_write(uint8_t(rate));
}

uint32_t dma_buffer_alloc(uint32_t size, uint32_t* chosen, uint32_t* block_base) {
  if (size == 0 || size > 32768) return 0;
  uint16_t segment = 0, selector = 0;
  // Twice the size: one of the two halves always lies within a 64 KiB page.
  if (dpmi_alloc_dos_memory((2 * size + 15) / 16, &segment, &selector) != 0) return 0;
  sb_config.dos_selector = selector;
  uint32_t base = uint32_t(segment) * 16;
  if (block_base) *block_base = base;
  uint32_t address = (base >> 16) == ((base + size - 1) >> 16) ? base : base + size;
  if (chosen) *chosen = address;
  return address;
}

void dma_buffer_free() {
  if (sb_config.dos_selector != 0) dpmi_free_dos_memory(uint16_t(sb_config.dos_selector));
  sb_config.dos_selector = 0;
}

void sb_irq_install(InterruptHandler handler) {
  uint8_t vector = vector_of_irq(sb_config.irq);
  cpu_disable_interrupts();
  sb_config.old_vector = dos_get_vector(vector);
  dos_set_vector(vector, handler);
  uint16_t mask = mask_port();
  outportb(mask, uint8_t(inportb(mask) & ~(1 << (sb_config.irq & 7))));
  if (sb_config.irq_on_slave)  // the slave reaches the processor through master input 2
    outportb(PIC_MASTER_MASK, uint8_t(inportb(PIC_MASTER_MASK) & ~0x04));
  cpu_enable_interrupts();
  sb_config.isr_installed = 1;
}

void sb_irq_restore() {
  if (!sb_config.isr_installed) return;
  cpu_disable_interrupts();
  uint16_t mask = mask_port();
  outportb(mask, uint8_t(inportb(mask) | (1 << (sb_config.irq & 7))));
  dos_set_vector(vector_of_irq(sb_config.irq), sb_config.old_vector);
  cpu_enable_interrupts();
  sb_config.isr_installed = 0;
}

void sb_irq_ack() {
  inportb(port(sb_config.transfer_16bit ? DSP_ACK_16 : DSP_READ_STATUS));
  if (sb_config.irq_on_slave) outportb(PIC_SLAVE_COMMAND, PIC_EOI);
  outportb(PIC_MASTER_COMMAND, PIC_EOI);
}

void sb_start_playback(uint32_t address, uint32_t transfer_bytes, uint32_t block_bytes, bool is_16bit) {
  sb_config.transfer_bytes = transfer_bytes;
  sb_config.transfer_16bit = is_16bit ? 1 : 0;
  if (is_16bit) {
    int h = sb_config.dma16;
    uint8_t c = uint8_t(h - 4);
    outportb(0xD4, c | 4);
    outportb(0xD8, 0);
    outportb(0xD6, c | DMA_MODE_PLAY);
    uint32_t words = address / 2;  // the word channels count in words
    outportb(DMA_ADDRESS_PORT[h], uint8_t(words));
    outportb(DMA_ADDRESS_PORT[h], uint8_t(words >> 8));
    outportb(DMA_PAGE_PORT[h], uint8_t(address >> 16));
    uint32_t count = transfer_bytes / 2 - 1;
    outportb(DMA_COUNT_PORT[h], uint8_t(count));
    outportb(DMA_COUNT_PORT[h], uint8_t(count >> 8));
    outportb(0xD4, c);
    uint32_t block = block_bytes / 2 - 1;
    dsp_write(0xB6);
    dsp_write(0x10);  // mono, signed
    dsp_write(uint8_t(block));
    dsp_write(uint8_t(block >> 8));
  } else {
    int d = sb_config.dma8;
    outportb(0x0A, uint8_t(d | 4));
    outportb(0x0C, 0);
    outportb(0x0B, uint8_t(d | DMA_MODE_PLAY));
    outportb(DMA_ADDRESS_PORT[d], uint8_t(address));
    outportb(DMA_ADDRESS_PORT[d], uint8_t(address >> 8));
    outportb(DMA_PAGE_PORT[d], uint8_t(address >> 16));
    uint32_t count = transfer_bytes - 1;
    outportb(DMA_COUNT_PORT[d], uint8_t(count));
    outportb(DMA_COUNT_PORT[d], uint8_t(count >> 8));
    outportb(0x0A, uint8_t(d));
    uint32_t block = block_bytes - 1;
    dsp_write(0xC6);
    dsp_write(0x00);  // mono, unsigned
    dsp_write(uint8_t(block));
    dsp_write(uint8_t(block >> 8));
  }
}

uint32_t sb_play_position() {
  if (sb_config.transfer_bytes == 0) return 0;
  uint32_t n = sb_config.transfer_16bit ? sb_config.transfer_bytes / 2 : sb_config.transfer_bytes;
  uint32_t previous = dma_read_count();
  uint32_t c = previous;
  // The two bytes of the count can tear while the controller moves; a reading is trusted when
  // it agrees with the one before it.
  for (int i = 0; i < 4; ++i) {
    c = dma_read_count();
    uint32_t diff = c > previous ? c - previous : previous - c;
    if (diff < 16) break;
    previous = c;
  }
  if (c >= n) return sb_config.transfer_bytes;  // FFFFh at the wrap, or a torn reading
  return (n - 1 - c) * (sb_config.transfer_16bit ? 2 : 1);
}

void sb_stop() {
  if (sb_config.transfer_bytes == 0) return;
  dsp_write(sb_config.transfer_16bit ? 0xD5 : 0xD0);
  dsp_reset();
  if (sb_config.transfer_16bit)
    outportb(0xD4, uint8_t((sb_config.dma16 - 4) | 4));
  else
    outportb(0x0A, uint8_t(sb_config.dma8 | 4));
  sb_config.transfer_bytes = 0;
  sb_config.transfer_16bit = 0;
}

void sb_isr() {
  sb_irq_ack();
  sound_ring.irq_count = sound_ring.irq_count + 1;
}

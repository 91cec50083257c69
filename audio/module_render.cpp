// Channel renderer of the module player: adds a channel's frames into the player's 32-bit
// accumulator. Samples are 8-bit unsigned and go through the channel's 256-entry volume table
// (rebuilt once per tick); linear interpolation on the forward path, a 32-frame de-click ramp
// on every jump in level, reverse playback and the resonant low-pass filter frame by frame.
#include "audio/module_internal.h"

// Guards the wrapping code: begin below end keeps the modulo span non-zero, and end within the
// length keeps wrapped positions inside the data. A loop that fails this is played as unlooped.
static bool valid_loop(const ModuleInstrument* ins) {
  return ins->loop && ins->loop_begin < ins->loop_end && ins->loop_end <= ins->length;
}

// Moves from the old level to the new one as d counts down from 32. From 0 to 3200, d = 31 gives
// 100 and d = 16 gives 1600.
static inline int32_t declick_blend(int32_t value, int32_t start, int d) {
  return start + (((value - start) * (MODULE_DECLICK_FRAMES - d)) >> 5);
}

static inline int32_t declick_fade(int32_t start, int d) {
  return start + ((start * (d - MODULE_DECLICK_FRAMES)) >> 5);
}

// Tells the channel's present level without advancing it or interpolating. module_tick records
// this before the tick changes anything. A stopped channel still reports what is left of its fade.
int32_t module_channel_output(const ModuleChannel* ch) {
  const ModuleInstrument* ins = ch->instrument;
  const int d = ch->declick_left;
  if (!ch->playing || !ins || !ins->data) return d > 0 ? declick_fade(ch->declick_start, d) : 0;
  uint32_t pos = ch->pos;
  if (valid_loop(ins) && pos >= ins->loop_end)
    pos = ins->loop_begin + (pos - ins->loop_begin) % (ins->loop_end - ins->loop_begin);
  int32_t v = 0;
  if (pos < ins->length) v = ch->filter_on ? (ch->y1 * ch->final_volume) >> 4 : ch->table[ins->data[pos]];
  return d > 0 ? declick_blend(v, ch->declick_start, d) : v;
}

static inline void advance(uint32_t* pos, uint32_t* frac, uint32_t step) {
  *frac += step & 0xFFFF;
  *pos += (step >> 16) + (*frac >> 16);
  *frac &= 0xFFFF;
}

// The plain forward run without filter or de-click: unlooped until the end, looped for ever.
// Returns the frames written.
static uint32_t fast_run(ModuleChannel* ch, const ModuleInstrument* ins, int32_t* acc, uint32_t k) {
  const int32_t* table = ch->table;
  const uint8_t* s = ins->data;
  const uint32_t step = ch->step;
  uint32_t pos = ch->pos, frac = ch->frac, i = 0;
  // Unlooped, the last sample is its own neighbour, so interpolation stays inside the data. The
  // run may return fewer than k frames, and it leaves the playing flag for forward_frame to clear.
  if (!valid_loop(ins)) {
    const uint32_t length = ins->length, last = length - 1;
    while (i < k && pos < length) {
      int32_t a = table[s[pos]];
      int32_t b = table[s[pos < last ? pos + 1 : last]];
      // One fraction bit is dropped to give the 32-bit product more room. With a = 100, b = 200
      // and frac = 0x8000 the result is 100 + (100 * 16384 >> 15) = 150.
      acc[i++] += a + (((b - a) * (int32_t)(frac >> 1)) >> 15);
      frac += step & 0xFFFF;
      pos += (step >> 16) + (frac >> 16);
      frac &= 0xFFFF;
    }
  } else {
    const uint32_t begin = ins->loop_begin, end = ins->loop_end, span = end - begin;
    while (i < k) {
      // Modulo instead of a single subtraction, since a large step can pass the loop several
      // times. For a loop from 10 to 14, position 23 becomes 10 + 13 % 4 = 11.
      if (pos >= end) pos = begin + (pos - begin) % span;
      int32_t a = table[s[pos]];
      int32_t b = table[s[pos + 1 < end ? pos + 1 : begin]];
      acc[i++] += a + (((b - a) * (int32_t)(frac >> 1)) >> 15);
      frac += step & 0xFFFF;
      pos += (step >> 16) + (frac >> 16);
      frac &= 0xFFFF;
    }
  }
  ch->pos = pos;
  ch->frac = frac;
  return i;
}

// One frame of the forward path with interpolation and a running de-click.
static int32_t forward_frame(ModuleChannel* ch, const ModuleInstrument* ins) {
  const bool looped = valid_loop(ins);
  if (looped && ch->pos >= ins->loop_end)
    ch->pos = ins->loop_begin + (ch->pos - ins->loop_begin) % (ins->loop_end - ins->loop_begin);
  else if (!looped && ch->pos >= ins->length) {
    // Past the end, the last sample is held for this frame and becomes the start of the fade to
    // zero. This frame uses up one step of the ramp, hence one less than the full count.
    int32_t v = ch->table[ins->data[ins->length - 1]];
    ch->playing = 0;
    ch->declick_start = v;
    ch->declick_left = MODULE_DECLICK_FRAMES - 1;
    return v;
  }
  const uint32_t pos = ch->pos;
  uint32_t next = pos + 1;
  if (looped && next == ins->loop_end)
    next = ins->loop_begin;
  else if (next >= ins->length)
    next = ins->length - 1;
  int32_t a = ch->table[ins->data[pos]], b = ch->table[ins->data[next]];
  int32_t v = a + (((b - a) * (int32_t)(ch->frac >> 1)) >> 15);
  if (ch->declick_left > 0) v = declick_blend(v, ch->declick_start, ch->declick_left--);
  advance(&ch->pos, &ch->frac, ch->step);
  return v;
}

// One frame of reverse playback or of the filtered path (either direction), no interpolation.
static int32_t special_frame(ModuleChannel* ch, const ModuleInstrument* ins) {
  const bool looped = valid_loop(ins);
  if (looped && ch->pos >= ins->loop_end)
    ch->pos = ins->loop_begin + (ch->pos - ins->loop_begin) % (ins->loop_end - ins->loop_begin);
  else if (!looped && ch->pos >= ins->length) {
    int32_t v = ch->filter_on ? (ch->y1 * ch->final_volume) >> 4 : ch->table[ins->data[ins->length - 1]];
    ch->playing = 0;
    ch->declick_start = v;
    ch->declick_left = MODULE_DECLICK_FRAMES;
    return v;
  }
  int32_t v;
  if (ch->filter_on) {
    // Centres the sample around zero and scales it, so 255 becomes 8128. The coefficients have 12
    // fractional bits, and the 2048 added below rounds the shift.
    int64_t x = ((int32_t)ins->data[ch->pos] - 128) * 64;
    int64_t y = (x * ch->fa + (int64_t)ch->y1 * ch->fb + (int64_t)ch->y2 * ch->fc + 2048) >> 12;
    // Clamped before it is stored as history, so a strong resonance can't grow without limit
    // through the feedback.
    y = y < -16384 ? -16384 : y > 16383 ? 16383 : y;
    ch->y2 = ch->y1;
    ch->y1 = (int32_t)y;
    v = (ch->y1 * ch->final_volume) >> 4;
  } else {
    v = ch->table[ins->data[ch->pos]];
  }
  if (ch->declick_left > 0) v = declick_blend(v, ch->declick_start, ch->declick_left--);
  if (!ch->reverse) {
    advance(&ch->pos, &ch->frac, ch->step);
    return v;
  }
  // Signed 64-bit, so that a step below sample 0 shows up as negative instead of wrapping round.
  int64_t pos = (int64_t)ch->pos - (ch->step >> 16);
  int32_t frac = (int32_t)ch->frac - (int32_t)(ch->step & 0xFFFF);
  if (frac < 0) {
    frac += 0x10000;
    pos--;
  }
  ch->frac = (uint32_t)frac;
  if (looped) {
    const int64_t begin = ins->loop_begin, span = ins->loop_end - ins->loop_begin;
    // Wraps backwards from the loop's start to its end. For a loop from 10 to 14, position 9
    // becomes 13, 6 becomes 10 and 5 becomes 13 again.
    if (pos < begin) pos = ins->loop_end - 1 - ((begin - pos - 1) % span);
    ch->pos = (uint32_t)pos;
  } else if (pos < 0) {
    ch->pos = 0;
    ch->playing = 0;
    ch->declick_start = v;
    ch->declick_left = MODULE_DECLICK_FRAMES;
  } else {
    ch->pos = (uint32_t)pos;
  }
  return v;
}

// Adds to acc and doesn't clear it, so channels can be mixed one after another. The state is
// checked again on every pass, because a frame may end the sample or finish the ramp and so change
// the path to take.
void module_channel_render(ModuleChannel* ch, int32_t* acc, uint32_t k) {
  uint32_t i = 0;
  while (i < k) {
    const ModuleInstrument* ins = ch->instrument;
    if (!ch->playing || !ins || !ins->data) {
      ch->playing = 0;
      while (i < k && ch->declick_left > 0) {
        acc[i++] += declick_fade(ch->declick_start, ch->declick_left);
        ch->declick_left--;
      }
      return;
    }
    const bool special = ch->reverse || ch->filter_on;
    if (!special && ch->declick_left == 0) {
      // Coming back short means an unlooped sample has run out. Control then drops to
      // forward_frame, which stops the channel and starts the fade handled above.
      i += fast_run(ch, ins, acc + i, k - i);
      if (i >= k) return;
    }
    acc[i++] += special ? special_frame(ch, ins) : forward_frame(ch, ins);
  }
}

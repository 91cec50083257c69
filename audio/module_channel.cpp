// Channel effects of the module player: note triggers and delays, the effects each row sets up,
// what they do on the first and later ticks, and the per-tick pitch (arpeggio, vibrato,
// glissando, period limits) and volume (tremolo, tremor, global, master and fade levels, the
// de-click trigger and the channel's sample-to-output table). Leans on the pitch arithmetic of
// module_tables.cpp; rendering is module_render.cpp.
#include "audio/module_internal.h"

static int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Takes a zero-based index, whereas pattern entries count instruments from 1. The -1 of a freshly
// reset channel gives null.
static const ModuleInstrument* instrument_at(int index) {
  if (index < 0 || index >= module_song.instrument_count) return nullptr;
  return &module_song.instruments[index];
}

// An instrument number of the entry that names a loaded instrument slot (1..count), else 0.
static int given_instrument(const ModuleEntry& e) {
  return (e.instrument >= 1 && e.instrument <= module_song.instrument_count) ? e.instrument : 0;
}

// The channel is sounding an instrument (a stopped or cut sample no longer counts).
static bool plays_instrument(const ModuleChannel* ch) { return ch->instrument && ch->playing; }

// The instrument pointer stays set, so a later retrigger can start the stopped sample again. The
// trigger is consumed by the next module_update_volume.
static void stop_with_declick(ModuleChannel* ch) {
  ch->playing = 0;
  ch->declick_trigger = 1;
}

// The zeroed final_volume and zeroed table agree with each other, which module_update_volume
// relies on when it skips rebuilding an unchanged table.
void module_channel_reset(ModuleChannel* ch) {
  *ch = ModuleChannel{};
  ch->instrument_index = -1;
  ch->rate = 8363;
  ch->tremor_on = ch->tremor_off = 1;
  ch->cut_tick = -1;
  ch->channel_volume = 64;
  ch->cutoff = 127;
}

// Clears what lasts for one row only. Speeds, depths, wave positions and the tremor and retrigger
// counters survive, so an effect repeated on the next row continues smoothly.
void module_channel_row_reset(ModuleChannel* ch) {
  ch->slide_mode = ch->slide_amount = 0;
  ch->porta_mode = ch->fine_mode = 0;
  // Glissando leaves the stored period unrounded while sliding. Here the rounded pitch is made
  // permanent, which has to happen before tone_porta is cleared.
  if (ch->glissando && ch->tone_porta) ch->period = glissando_period(ch->period, ch->rate);
  ch->tone_porta = 0;
  ch->vib_active = ch->arp_active = ch->trem_active = ch->tremor_active = ch->retrig_active = 0;
  ch->cut_tick = -1;
  ch->delay_pending = 0;
  ch->channel_slide = 0;
}

// ---- Note trigger ----

static void start_sample(ModuleChannel* ch, const ModuleInstrument* ins, bool instrument_given,
                         uint8_t command, uint8_t info) {
  ch->pos = 0;
  ch->frac = 0;
  ch->playing = 1;
  ch->declick_trigger = 1;
  // Without an instrument number the note keeps the channel's current volume.
  if (instrument_given) ch->volume = ins->volume;
  if (!ch->vib_no_retrigger) ch->vib_pos = 0;
  if (!ch->trem_no_retrigger) ch->trem_pos = 0;
  ch->retrig_counter = 0;
  ch->reverse = 0;
  ch->y1 = ch->y2 = 0;
  if (ch->cutoff > 126 && ch->resonance == 0) ch->filter_on = 0;
  ch->instrument = ins;
  if (command == CMD('O')) {
    if (info != 0) ch->offset_memory = info;
    // Offsets count in blocks of 256 samples: info 0x10 starts at sample 4096. Info 0 reuses the
    // last offset.
    uint32_t start = ch->offset_memory * 256;
    if (start >= ins->length) {
      if (module_song.extended)
        ch->pos = ins->length;  // ends at once
      else
        ch->playing = 0;
    } else {
      ch->pos = start;
    }
  }
  // A fresh note is its own portamento target, so a following G without a note does not slide
  // towards an older one.
  ch->porta_target = ch->period;
}

void module_trigger_note(ModuleChannel* ch, const ModuleEntry& e, uint8_t command, uint8_t info) {
  ModuleSong& m = module_song;
  const int given = given_instrument(e);
  if (e.note == MODULE_NOTE_NONE) {
    // An instrument number alone changes volume and rate but does not restart or swap the sounding
    // sample.
    if (given) {
      ch->instrument_index = given - 1;
      ch->volume = m.instruments[given - 1].volume;
      ch->rate = m.instruments[given - 1].rate;
    }
  } else if (e.note == MODULE_NOTE_CUT) {
    stop_with_declick(ch);
  } else {
    int semitone = e.note & 15;
    // The low four bits can hold 12 to 15, which are no semitones, so they are held at 11.
    if (semitone > 11) semitone = 11;
    int octave = e.note >> 4;
    ch->note = semitone;
    ch->octave = octave;
    // While a sample sounds, G and L only set a target and let it play on. On a silent channel the
    // note starts normally, as there is nothing to slide from.
    if ((command == CMD('G') || command == CMD('L')) && plays_instrument(ch)) {
      uint32_t p = note_period(semitone, octave, ch->rate);
      if (p != 0) ch->porta_target = p;
      if (m.extended && given) {
        ch->instrument_index = given - 1;
        ch->volume = m.instruments[given - 1].volume;
      }
    } else {
      // The number is remembered even if that slot holds no sample data, and later notes without
      // an instrument use it.
      if (given) ch->instrument_index = given - 1;
      const ModuleInstrument* ins = instrument_at(ch->instrument_index);
      if (ins && ins->data) {
        if (given) ch->rate = ins->rate;
        uint32_t p = note_period(semitone, octave, ch->rate);
        // A zero period or step starts nothing, and whatever was sounding continues.
        if (p != 0) {
          ch->period = p;
          ch->step = period_to_step(p);
          if (ch->step != 0) start_sample(ch, ins, given != 0, command, info);
        }
      }
    }
  }
  // Applied last so that the volume column overrides the instrument's default volume; values above
  // 64 are ignored.
  if (e.has_volume && e.volume <= 64) ch->volume = e.volume;
}

// ---- Row set-up ----

// Volume slide decode for D, K and L: sets mode and amount.
static void decode_slide(ModuleChannel* ch, int info, bool kl) {
  const int x = info >> 4, y = info & 15;
  int mode, amount;
  if (!module_song.extended) {
    if (y == 15 && x != 0)
      mode = 1, amount = x;
    else if (x == 15 && y != 0)
      mode = 1, amount = -y;
    else if (info == 0x0F)
      mode = 2, amount = -15;
    else if (info < 0xF0)
      mode = 3, amount = y != 0 ? -y : x;
    else
      mode = 2, amount = 15;  // F0
    // With K and L, classic fine slides become the idle mode 4, which setup_effect also uses to
    // suppress the vibrato or portamento. The two every-tick cases become ordinary slides.
    if (kl) mode = mode == 1 ? 4 : mode == 2 ? 3 : mode;
  } else {
    if (y == 0)
      mode = info < 0xF0 ? 3 : 2, amount = x;
    else if (info < 0x10)
      mode = info == 0x0F ? 2 : 3, amount = -y;
    else if (y == 15)
      mode = 1, amount = x;
    else if (info < 0xF0)
      mode = 0, amount = 0;
    else
      mode = 1, amount = -y;
  }
  ch->slide_mode = mode;
  ch->slide_amount = amount;
}

// 0x3F adds 3 at once and 0xF3 subtracts 3 at once, both returning 0. When both digits are set
// otherwise, N and W differ: 0x23 returns -3 for N but 2 for W.
int module_decode_nw(int info, int* value, int limit, int is_w) {
  const int x = info >> 4, y = info & 15;
  int slide = 0;
  if (info >= 0x10 && y == 15)
    *value += x;
  else if (info >= 0xF0 && y != 0)
    *value -= y;
  else if (is_w)
    slide = info < 0x10 ? -y : x;
  else
    slide = y != 0 ? -y : x;
  *value = clamp(*value, 0, limit);
  return slide;
}

// Besides rejecting loops beyond the sample, this guarantees a loop length above zero, which the
// modulo in play_backward needs.
static bool valid_loop(const ModuleInstrument* ins) {
  return ins->loop && ins->loop_begin < ins->loop_end && ins->loop_end <= ins->length;
}

// The multiplier is in sixteenths, and the result is held to 0..64. Unlike start_sample this keeps
// the direction, wave positions and portamento target.
static void retrigger(ModuleChannel* ch) {
  int w = MODULE_RETRIG_MULTIPLY[ch->retrig_code] * (ch->volume + MODULE_RETRIG_ADD[ch->retrig_code]);
  ch->volume = w < 0 ? 0 : (w / 16 > 64 ? 64 : w / 16);
  ch->pos = 0;
  ch->frac = 0;
  ch->playing = 1;
  ch->declick_trigger = 1;
}

// Classic mode counts up, extended mode counts down. With a note and interval 3, both first fire
// on tick 3: classic reaches 3 over ticks 0 to 2, while extended loads 3 on the row and counts it
// down on ticks 1 to 3. Interval 0 does nothing in classic mode but fires on each call in extended
// mode.
static void retrigger_step(ModuleChannel* ch) {
  if (!module_song.extended) {
    if (ch->retrig_interval == 0 || !ch->instrument) return;
    if (ch->retrig_counter >= ch->retrig_interval) {
      ch->retrig_counter = 0;
      retrigger(ch);
    }
    ch->retrig_counter++;
    return;
  }
  if (--ch->retrig_countdown <= 0) {
    ch->retrig_countdown = ch->retrig_interval;
    if (ch->instrument) retrigger(ch);
  }
}

static void play_backward(ModuleChannel* ch) {
  const ModuleInstrument* ins = ch->instrument;
  if (ins) {
    bool looped = valid_loop(ins);
    // A position past the loop end is folded back into the loop before the direction turns.
    if (looped && ch->pos >= ins->loop_end)
      ch->pos = ins->loop_begin + (ch->pos - ins->loop_begin) % (ins->loop_end - ins->loop_begin);
    // Backward play from the very start would have nowhere to go, so it begins at the last sample
    // of the loop or of the whole sample.
    if (ch->pos == 0 && ch->frac == 0 && (ch->note_present || !looped)) {
      ch->pos = (looped ? ins->loop_end : ins->length) - 1;
      ch->frac = 0xFFFF;
    }
  }
  ch->reverse = 1;
}

static void s_command(ModuleChannel* ch, int x, int y) {
  ModuleSong& m = module_song;
  switch (x) {
    case 0x1:
      ch->glissando = y != 0;
      break;
    case 0x2:
      if (!m.extended) {
        // This must follow the note trigger, which would replace the rate with the instrument's
        // own. The period is recomputed so that the sounding note takes the new tuning too.
        ch->rate = MODULE_FINETUNE[y];
        if (plays_instrument(ch)) {
          uint32_t p = note_period(ch->note, ch->octave, ch->rate);
          if (p != 0) ch->period = p;
        }
      }
      break;
    case 0x3:
      ch->vib_wave = y & 3;
      ch->vib_no_retrigger = (y >> 2) & 1;
      break;
    case 0x4:
      ch->trem_wave = y & 3;
      ch->trem_no_retrigger = (y >> 2) & 1;
      break;
    case 0x9:
      if (m.extended && y == 0xE)
        ch->reverse = 0;
      else if (m.extended && y == 0xF)
        play_backward(ch);
      break;
    case 0xC:
      // A cut on tick 0 is ignored. Other values wait in cut_tick for module_channel_later_tick.
      if (y != 0) ch->cut_tick = y;
      break;
    case 0xF:
      if (m.extended) ch->macro = y;
      break;
    default:
      break;
  }
}

static void filter_command(ModuleChannel* ch, int info) {
  // Values 0x80 to 0x8F set resonance from 0 to 120 in steps of 8. Lower values set the cutoff,
  // but only while macro 0 is selected.
  if (info >= 0x80 && info <= 0x8F)
    ch->resonance = 8 * (info & 15);
  else if (info < 0x80 && ch->macro == 0)
    ch->cutoff = info;
  if (ch->resonance != 0 || ch->cutoff < 127) {
    // History is cleared only when the filter switches from off to on; clearing it while running
    // would break the waveform.
    if (!ch->filter_on) ch->y1 = ch->y2 = 0;
    ch->filter_on = 1;
    module_filter_coefficients(ch);
  } else if (ch->note_present) {
    ch->filter_on = 0;
  }
}

static void vibrato_setup(ModuleChannel* ch, int info, bool fine) {
  ch->vib_active = 1;
  if (info > 15) ch->vib_speed = info >> 4;
  if (info & 15) {
    ch->vib_depth = info & 15;
    ch->vib_scaled = fine ? (info & 15) : 4 * (info & 15);
  }
  ch->vib_fine = fine;
}

static void setup_effect(ModuleChannel* ch, uint8_t command, int info) {
  ModuleSong& m = module_song;
  const int x = info >> 4, y = info & 15;
  const int scale = m.extended ? 256 : 1;  // extended periods carry 8 more bits
  switch (command) {
    case CMD('D'):
      if (info != 0) decode_slide(ch, info, false);
      break;
    case CMD('E'):
    case CMD('F'): {
      int mode = command == CMD('E') ? 'E' : 'F';
      // 0xF3 moves the period by 12 once on the first tick, 0xE3 by 3 once, and 0x23 by 140 on
      // each later tick. Extended mode multiplies these by 256.
      if (info >= 0xF0)
        ch->fine_mode = mode, ch->fine_amount = 4 * y * scale;
      else if (x == 0xE)
        ch->fine_mode = mode, ch->fine_amount = y * scale;
      else
        ch->porta_mode = mode, ch->porta_amount = 4 * info * scale;
      break;
    }
    case CMD('G'): {
      int s = info;
      if (!m.extended) {
        if (info != 0) ch->porta_memory = info;
        s = ch->porta_memory;
      }
      ch->tone_porta = 1;
      ch->porta_speed = (uint32_t)(4 * s * scale);
      break;
    }
    case CMD('H'):
      vibrato_setup(ch, info, false);
      break;
    case CMD('U'):
      vibrato_setup(ch, info, true);
      break;
    case CMD('I'):
      ch->tremor_active = 1;
      // Each digit counts one tick more than written: 0x21 means three ticks on and two off.
      ch->tremor_on = x + 1;
      ch->tremor_off = y + 1;
      break;
    case CMD('J'):
      ch->arp_active = 1;
      ch->arp_x = x;
      ch->arp_y = y;
      break;
    case CMD('K'):
    case CMD('L'):
      if (info != 0) decode_slide(ch, info, true);
      if (m.extended || ch->slide_mode != 4) {
        if (command == CMD('K')) {
          ch->vib_active = 1;
          ch->vib_fine = 0;  // as in Scream Tracker, K continues a vibrato at H's (coarse) depth
        } else {
          // L slides at the speed of G's memory: the tone-portamento memory in classic mode,
          // the memory G shares with E and F in extended mode (which E or F may have changed).
          ch->tone_porta = 1;
          ch->porta_speed = (uint32_t)(4 * (m.extended ? ch->mem_efg : ch->porta_memory) * scale);
        }
      }
      break;
    case CMD('M'):
      if (m.extended && info <= 64) ch->channel_volume = info;
      break;
    case CMD('N'):
      if (m.extended) ch->channel_slide = module_decode_nw(info, &ch->channel_volume, 64, 0);
      break;
    case CMD('Q'):
      ch->retrig_active = 1;
      ch->retrig_code = x;
      ch->retrig_interval = y;
      if (!m.extended)
        retrigger_step(ch);
      else if (ch->note_present)
        ch->retrig_countdown = y;
      else
        retrigger_step(ch);
      break;
    case CMD('R'):
      ch->trem_active = 1;
      if (info > 15) ch->trem_speed = x;
      if (y != 0) ch->trem_depth = y;
      break;
    case CMD('S'):
      s_command(ch, x, y);
      break;
    case CMD('Z'):
      if (m.extended) filter_command(ch, info);
      break;
    default:
      break;
  }
}

void module_channel_row(ModuleChannel* ch, const ModuleEntry& e) {
  ch->note_present = e.note != MODULE_NOTE_NONE;
  // A delay only holds back a row that has something to trigger. SD0 is not a delay, and its note
  // plays at once.
  if (e.command == CMD('S') && (e.info >> 4) == 0xD && (e.info & 15) != 0 &&
      (e.note != MODULE_NOTE_NONE || e.instrument != 0 || e.has_volume)) {
    ch->delayed = e;
    ch->delay_tick = e.info & 15;
    ch->delay_pending = 1;
  } else {
    module_trigger_note(ch, e, e.command, e.info);
  }
  // Runs after the trigger because a new note resets wave positions and the retrigger counter. For
  // a delayed row the effect is set up now, while the note waits.
  setup_effect(ch, e.command, e.info);
}

// ---- Pitch slides ----

static void lower_pitch(ModuleChannel* ch, uint32_t amount) {
  if (!module_song.extended) {
    uint32_t p = ch->period + amount;
    ch->period = p > 0x7FFF ? 0x7FFF : p;
    return;
  }
  uint64_t p = (uint64_t)ch->period + amount;
  if (p > 0x3FFFFFFF) p = 0x3FFFFFFF;
  ch->period = quantize_period((uint32_t)p);
  if (ch->period == 0) stop_with_declick(ch);
}

static void raise_pitch(ModuleChannel* ch, uint32_t amount) {
  // Comparing first avoids unsigned wraparound. A slide that would reach zero or below silences
  // the channel instead.
  if (amount < ch->period) {
    ch->period -= amount;
    if (module_song.extended) ch->period = quantize_period(ch->period);
  } else {
    ch->period = 1;
    stop_with_declick(ch);
  }
}

static void tone_portamento(ModuleChannel* ch) {
  const uint32_t target = ch->porta_target;
  if (target == 0) return;
  const bool ext = module_song.extended;
  uint32_t p = ch->period;
  if (p < target) {
    uint64_t n = (uint64_t)p + ch->porta_speed;
    if (ext) n = quantize_period(n > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)n);
    // The step never overshoots: from 856 towards 808 at speed 40 the period goes to 816, then
    // stops at 808.
    p = n > target ? target : (uint32_t)n;
  } else if (p > target) {
    uint32_t n = p > ch->porta_speed ? p - ch->porta_speed : 0;
    if (ext) n = quantize_period(n);
    p = n < target ? target : n;
  }
  ch->period = p;
  // On arrival extended mode drops the target, so further G rows do nothing until a new note sets
  // one.
  if (ext && ch->porta_speed != 0 && p == target) ch->porta_target = 0;
}

static void volume_slide(ModuleChannel* ch) { ch->volume = clamp(ch->volume + ch->slide_amount, 0, 64); }

void module_channel_first_tick(ModuleChannel* ch) {
  int mode = ch->slide_mode;
  // Modes 0 and 4 fall through without any slide.
  if (mode == 1 || mode == 2 || (mode == 3 && module_song.first_tick_slides)) volume_slide(ch);
  if (ch->fine_mode == 'E')
    lower_pitch(ch, (uint32_t)ch->fine_amount);
  else if (ch->fine_mode == 'F')
    raise_pitch(ch, (uint32_t)ch->fine_amount);
}

void module_channel_later_tick(ModuleChannel* ch) {
  ModuleSong& m = module_song;
  // Handled first, so that a cut or retrigger on the same tick acts on the delayed note. Command 0
  // is passed because the row's effect has already been set up.
  if (ch->delay_pending && ch->delay_tick == m.tick) {
    ch->delay_pending = 0;
    module_trigger_note(ch, ch->delayed, 0, 0);
  }
  if (ch->cut_tick == m.tick) {
    // Classic mode mutes but lets the sample run on, so a later volume can make it audible again.
    // Extended mode stops it.
    if (!m.extended)
      ch->volume = 0;
    else if (ch->playing)
      stop_with_declick(ch);
  }
  if (ch->retrig_active) retrigger_step(ch);
  ch->channel_volume = clamp(ch->channel_volume + ch->channel_slide, 0, 64);
  if (ch->slide_mode == 2 || ch->slide_mode == 3) volume_slide(ch);
  if (ch->porta_mode == 'E')
    lower_pitch(ch, (uint32_t)ch->porta_amount);
  else if (ch->porta_mode == 'F')
    raise_pitch(ch, (uint32_t)ch->porta_amount);
  if (ch->tone_porta) tone_portamento(ch);
}

// ---- Every tick ----

void module_update_pitch(ModuleChannel* ch) {
  ModuleSong& m = module_song;
  if (!ch->instrument) return;
  // Works on a copy: arpeggio and vibrato change only the step, so the stored period is intact
  // when they end.
  uint32_t p = ch->period;
  if (ch->glissando && ch->tone_porta) p = glissando_period(p, ch->rate);
  if (ch->arp_active) {
    int phase = m.tick % 3;
    int k = phase == 0 ? 0 : phase == 1 ? ch->arp_x : ch->arp_y;
    if (!m.extended) {
      // Classic arpeggio starts from the note, not the slid period, and carries into the octave:
      // semitone 10 plus 4 gives semitone 2 one octave up.
      p = note_period((ch->note + k) % 12, ch->octave + (ch->note + k) / 12, ch->rate);
    } else if (k != 0) {
      const ModuleTables& t = module_tables();
      // Extended arpeggio scales the current period instead, so slides stay audible. An offset of
      // 12 uses the ratio 1 and one shift, halving the period.
      p = (uint32_t)(((uint64_t)p * t.fine[k % 12] / t.fine[0]) >> (k / 12));
    }
    if (p == 0) p = 1;
  }
  if (ch->vib_active) {
    int64_t delta;
    if (m.extended) {
      // Extended mode advances the wave before reading it, classic mode after; neither advances on
      // tick 0. At a sine peak, H with depth 4 gives 127 * 4 / 16 = 31 in classic mode and 16 * 64
      // * 256 >> 5 = 8192 in extended mode, which is 32 classic units.
      if (m.tick > 0) ch->vib_pos = (ch->vib_pos + ch->vib_speed) & 63;
      delta = ((int64_t)ch->vib_scaled * module_wave(ch->vib_wave, ch->vib_pos) * 256) >> 5;
    } else {
      delta = module_wave(ch->vib_wave, ch->vib_pos) * ch->vib_depth / (ch->vib_fine ? 64 : 16);
      if (m.tick > 0) ch->vib_pos = (ch->vib_pos + ch->vib_speed) & 63;
    }
    int64_t q = (int64_t)p + delta;
    p = q <= 0 ? 1 : q > 0xFFFFFFFF ? 0xFFFFFFFFu : (uint32_t)q;
  }
  if (!m.extended) {
    // The floor limits how high modulation can push the pitch, without touching the stored period.
    if (p < 64) p = 64;
  } else {
    p = quantize_period(p);
    if (p == 0) p = 1;
  }
  ch->step = period_to_step(p);
}

void module_update_volume(ModuleChannel* ch) {
  ModuleSong& m = module_song;
  int v = 4 * ch->volume;
  if (ch->trem_active) {
    if (m.extended) {
      // On tick 0 extended mode reuses the value from the last later tick, whereas classic mode
      // reads the wave afresh.
      if (m.tick > 0) {
        ch->trem_value = (ch->trem_depth * module_wave(ch->trem_wave, ch->trem_pos) * 4) >> 5;
        ch->trem_pos = (ch->trem_pos + ch->trem_speed) & 63;
      }
      v += ch->trem_value;
    } else {
      v += (module_wave(ch->trem_wave, ch->trem_pos) * ch->trem_depth / 64) * 4;
      if (m.tick > 0) ch->trem_pos = (ch->trem_pos + ch->trem_speed) & 63;
    }
  }
  v = clamp(v, 0, 256);
  if (ch->tremor_active) {
    // The counters carry over between rows. From zeroed counters, 0x21 unmutes at once and loads
    // 3; calls one to three sound, four and five are muted, and the sixth sounds again.
    if (ch->tremor_on_count >= 1) {
      if (--ch->tremor_on_count == 0) {
        ch->tremor_muted = 1;
        ch->tremor_off_count = ch->tremor_off;
      }
    } else if (--ch->tremor_off_count < 1) {
      ch->tremor_muted = 0;
      ch->tremor_on_count = ch->tremor_on;
    }
  } else {
    ch->tremor_muted = 0;
  }
  if (ch->tremor_muted) v = 0;
  // Full levels give 256 * 64 * 128 >> 15 = 64, and 127 * 127 / 16129 keeps that, so the final
  // volume lies in 0..64.
  int f = (v * ch->channel_volume * m.global_volume) >> 15;
  int g = f * m.master_volume * m.fade_level / 16129;
  // A jump of 8 or more steps between ticks would click, so it is smoothed like a note start.
  if (g - ch->previous_final > 7 || ch->previous_final - g > 7) ch->declick_trigger = 1;
  ch->previous_final = g;
  if (ch->declick_trigger) {
    ch->declick_trigger = 0;
    // The ramp starts from the output noted at the start of the tick, so the trigger functions
    // must have run before this point.
    ch->declick_start = ch->tick_output;
    ch->declick_left = MODULE_DECLICK_FRAMES;
  }
  if (g != ch->final_volume) {
    // Centres the unsigned byte and scales it: at full volume, byte 255 gives 4 * 64 * 127 = 32512
    // and byte 128 gives 0. The table is rebuilt only when the volume changes, so final_volume
    // must not be altered without it.
    for (int j = 0; j < 256; j++) ch->table[j] = 4 * g * (j - 128);
    ch->final_volume = g;
  }
}

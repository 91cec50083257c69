// The module player's own tracker modules: short songs built with the tests' S3M writer, each
// about one group of effects in classic or extended mode (speed and tempo, volume slides,
// portamento, vibrato, tremolo, arpeggio, retrigger, offsets, cuts and delays, pattern loops,
// breaks and jumps, finetune, sample formats...). The build writes them into its folder
// tests/modules/ (gen_test_modules), where the file tests, the comparison with the reference
// player and the module fuzz target's replay read them; the tests also look up here what each
// should do.
#pragma once

#include <string>
#include <vector>

#include "support/s3m_writer.h"

// How a song ends when played on: it wraps round to its first order (raising the wrap flag),
// stops (no playable order after a jump), or repeats a pattern loop for ever.
enum ModuleEnding { MODULE_WRAPS, MODULE_STOPS, MODULE_LOOPS };

struct OwnModule {
  std::string name;    // the file's name without ".s3m"
  std::string covers;  // what it plays, for the index and the tests' messages
  ModuleEnding ending;
  // One note sounds at a time, so the pitch of the output can be followed window by window
  // and compared with the reference player's.
  bool one_voice;
  S3mModule module;
  // Empty when openmpt123 plays it by the same rules; otherwise how it plays it otherwise (the
  // comparison is then printed, not required).
  std::string differs = "";
};

// Every module of the set, in a fixed order, built anew on each call.
std::vector<OwnModule> own_modules();

// The module player over folders of S3M files: the files of a folder, a song played until it
// ends or enters a loop it repeats for ever, and one file compared with openmpt123's rendering
// of it. Shared by the tests over the player's own modules and over real-world ones.
#pragma once

#include <string>
#include <vector>

#include "tests/audio/module_set.h"
#include "tests/audio/module_wav.h"

// The *.s3m files of a folder, sorted; empty when it has none or does not exist.
std::vector<std::string> s3m_files_in(const std::string& dir);

struct PlayedSong {
  int result;           // module_read's
  ModuleEnding ending;  // how it ended
  bool ended;           // false: still playing after two hours of song
  int position, row;    // where
};
// Loads the file and renders tick by tick until the song wraps, stops, or comes back to a row
// with everything that decides what follows as it was before (a pattern loop for ever).
PlayedSong play_until_end_or_loop(const std::string& path);
const char* ending_text(ModuleEnding ending);

// The level our player should have against openmpt123 (sides summed), from the header's master
// byte: 0 dB, or 20 log10(11/8) above it when the header says mono (openmpt123 plays a mono
// module at 8/11, as Scream Tracker's mono output did; our player takes the master volume as
// it stands either way).
double expected_level_db(const std::string& path);

struct ReferenceComparison {
  bool rendered;  // both players rendered the file
  EnvelopeComparison envelope;
  PitchComparison pitch;
  double expected_db;
};
// The first `seconds` of the file by both players, without openmpt123's fade-out at a song's
// end, compared by their 20 ms envelopes and pitches.
ReferenceComparison compare_with_reference(const std::string& path, int seconds);

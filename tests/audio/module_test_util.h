// Shared steps of the module player's tests: load a module built by the S3M writer, run the
// player tick by tick, and list the rows it plays.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "audio/module_internal.h"
#include "support/s3m_writer.h"

// Writes and reads the module at 22050 Hz; the song is playing and not paused.
inline void load_module(const S3mModule& m, const char* name) {
  module_init(22050);
  ASSERT_EQ(module_read(s3m_write(m, name).c_str()), 0);
}

// One tick as the render loop runs it.
inline void run_tick() {
  module_tick();
  module_song.frames_left = module_song.frames_per_tick;
}

// (order position, row) of the next `count` rows played.
inline std::vector<std::pair<int, int>> played_rows(int count) {
  std::vector<std::pair<int, int>> rows;
  for (int guard = 0; (int)rows.size() < count && guard < 100000 && module_song.playing; guard++) {
    if (module_song.ticks_left == 0) rows.emplace_back(module_song.position, module_song.row);
    run_tick();
  }
  return rows;
}

inline S3mCell cell(int channel, uint8_t note, uint8_t instrument, int volume = -1, char command = 0,
                    uint8_t info = 0) {
  S3mCell c;
  c.channel = channel;
  c.note = note;
  c.instrument = instrument;
  c.volume = volume;
  c.command = command;
  c.info = info;
  return c;
}

inline S3mCell effect(int channel, char command, uint8_t info) {
  return cell(channel, 255, 0, -1, command, info);
}

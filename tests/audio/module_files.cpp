// The module player over folders of S3M files: listing, playing to the end or a loop, and the
// comparison with openmpt123.
#include "tests/audio/module_files.h"

#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "audio/module_internal.h"
#include "support/temp_files.h"

std::vector<std::string> s3m_files_in(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n.size() > 4 && n.substr(n.size() - 4) == ".s3m") names.push_back(n);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// Everything that decides what the song does next, taken at the start of a row: when it comes
// round again, the song has entered a loop it will repeat for ever.
static std::vector<int> row_state() {
  const ModuleSong& m = module_song;
  std::vector<int> s = {m.position, m.row, m.loop_row, m.loop_count, m.speed, m.tempo, m.global_volume};
  for (const ChannelMemory& c : m.memory) {
    s.push_back(c.loop_row);
    s.push_back(c.loop_count);
  }
  return s;
}

PlayedSong play_until_end_or_loop(const std::string& path) {
  PlayedSong p{};
  module_init(22050);
  p.result = module_read(path.c_str());
  if (p.result != 0 || !module_song.loaded) return p;
  std::set<std::vector<int>> seen;
  bool looped = false;
  // Ticks, rendering each one's frames; two hours of song is far beyond any module.
  std::vector<int16_t> frames(4096);
  for (uint64_t played = 0;
       module_song.playing && !module_song.wrapped && !looped && played < 22050ull * 7200;) {
    if (module_song.ticks_left == 0 && module_song.frames_left == 0)
      looped = !seen.insert(row_state()).second;
    uint32_t k = module_song.frames_left ? module_song.frames_left : 1;
    module_render(frames.data(), std::min<uint32_t>(k, 4096));
    played += k;
  }
  p.ended = module_song.wrapped || !module_song.playing || looped;
  p.ending = module_song.wrapped ? MODULE_WRAPS : !module_song.playing ? MODULE_STOPS : MODULE_LOOPS;
  p.position = module_song.position;
  p.row = module_song.row;
  module_unload();
  return p;
}

const char* ending_text(ModuleEnding ending) {
  return ending == MODULE_WRAPS ? "wraps" : ending == MODULE_STOPS ? "stops" : "repeats a pattern loop";
}

double expected_level_db(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  uint8_t master = 0x80;
  if (std::fseek(f, 51, SEEK_SET) != 0 || std::fread(&master, 1, 1, f) != 1) master = 0x80;
  std::fclose(f);
  return (master & 0x80) ? 0.0 : 20.0 * std::log10(11.0 / 8.0);
}

ReferenceComparison compare_with_reference(const std::string& path, int seconds) {
  ReferenceComparison c{};
  std::string name = path.substr(path.find_last_of('/') + 1);
  std::vector<int16_t> ref =
      openmpt_render_file(path, seconds, test_temp_path("module_ref_" + name + ".wav"));
  // openmpt123 fades the last 100 ms out when the song ends before the time asked for: leave
  // them out.
  if (ref.size() < 22050u * seconds && ref.size() > 4410) ref.resize(ref.size() - 2205);
  int r = -1;
  std::vector<int16_t> ours = module_render_file(path, 22050 * seconds, &r);
  module_unload();
  c.rendered = !ref.empty() && r == 0;
  c.envelope = compare_envelopes(ours, ref, 441);
  c.pitch = compare_pitches(ours, ref, 441);
  c.expected_db = expected_level_db(path);
  return c;
}

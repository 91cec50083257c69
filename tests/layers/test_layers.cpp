// The layer order of the source tree, checked on every #include of its folders: a file may
// include its own folder and the floors below it, never a floor above nor one beside it, and
// nothing outside the tests includes the tests. Each breach is named by file and line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/temp_files.h"

namespace {

namespace fs = std::filesystem;

// The floors, low to high. Folders of the same floor stand beside each other and know nothing
// of each other; support/ serves the tests and the benchmarks only.
struct Floor {
  const char* folder;
  int level;
};
const Floor floors[] = {
    {"platform", 0}, {"math", 0}, {"audio", 1},   {"core", 1},  {"gfx", 2},   {"recorder", 3}, {"engine", 4},
    {"scenes", 5},   {"show", 6}, {"support", 7}, {"tools", 8}, {"bench", 8}, {"web", 8},
};

int level_of(const std::string& folder) {
  for (const Floor& f : floors)
    if (folder == f.folder) return f.level;
  return -1;
}

// Why a file in `from` may not include a header of `to`; empty when it may.
std::string refusal(const std::string& from, const std::string& to) {
  if (to == from) return "";
  if (to == "tests") return "the tests are no floor of the show";
  const int a = level_of(from), b = level_of(to);
  if (b < 0) return "";  // not one of ours (a system or library header)
  if (to == "support" && from != "bench") return "support/ serves the tests and the benchmarks only";
  if (b > a) return to + "/ is a floor above " + from + "/";
  if (b == a) return to + "/ stands beside " + from + "/";
  return "";
}

// Every include of the project's folders that runs back up, as "path:line: text (why)", the
// path relative to root, in the order of the files' paths.
std::vector<std::string> breaches(const fs::path& root) {
  static const std::regex include(R"(^\s*#\s*include\s*["<]([^">]+)[">])");
  std::vector<fs::path> files;
  for (const Floor& f : floors) {
    if (!fs::is_directory(root / f.folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / f.folder)) {
      const std::string ext = entry.path().extension().string();
      if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h" || ext == ".cc" || ext == ".hpp"))
        files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  std::vector<std::string> out;
  for (const fs::path& file : files) {
    const std::string relative = fs::relative(file, root).generic_string();
    const std::string from = relative.substr(0, relative.find('/'));
    std::ifstream in(file);
    std::string line;
    for (int number = 1; std::getline(in, line); number++) {
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      const std::string target = m[1].str();
      const size_t slash = target.find('/');
      if (slash == std::string::npos) continue;  // beside the file, in its own folder
      const std::string why = refusal(from, target.substr(0, slash));
      if (!why.empty())
        out.push_back(relative + ":" + std::to_string(number) + ": " + target + " (" + why + ")");
    }
  }
  return out;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += "  " + l + "\n";
  return text;
}

}  // namespace

TEST(Layers, NoIncludeRunsBackUp) {
  const fs::path root = DEMO_SOURCE_DIR;
  ASSERT_TRUE(fs::is_regular_file(root / "show" / "show.h")) << "the source tree is not at " << root;
  const std::vector<std::string> found = breaches(root);
  EXPECT_TRUE(found.empty()) << found.size() << " includes run against the layer order:\n" << joined(found);
}

// The check itself, on a small tree of its own: each row a file's include and the breach it
// must be told as (none when allowed).
TEST(Layers, TellsEachBreachByFileAndLine) {
  struct Row {
    const char* file;
    const char* include;
    const char* told;  // the report's reason, or null when the include is allowed
  };
  const Row rows[] = {
      {"core/clock.cpp", "platform/pc.h", nullptr},
      {"engine/camera.cpp", "math/show_math.h", nullptr},
      {"audio/module_tables.cpp", "math/show_math.h", nullptr},
      {"scenes/scene1.cpp", "scenes/scene_kit.h", nullptr},
      {"show/show_hooks.cpp", "scenes/scene_services.h", nullptr},
      {"web/web_show.cpp", "show/show.h", nullptr},
      {"bench/audio/bench.cpp", "support/wav_file.h", nullptr},
      {"gfx/caption.cpp", "SDL2/SDL.h", nullptr},
      {"platform/vga.cpp", "math/show_math.h", "math/ stands beside platform/"},
      {"math/show_math.cpp", "platform/pc.h", "platform/ stands beside math/"},
      {"core/options.cpp", "audio/mixer.h", "audio/ stands beside core/"},
      {"audio/mixer.cpp", "gfx/palette.h", "gfx/ is a floor above audio/"},
      {"engine/texture.cpp", "scenes/scene_kit.h", "scenes/ is a floor above engine/"},
      {"recorder/zmbv.cpp", "engine/pump.h", "engine/ is a floor above recorder/"},
      {"scenes/scene3.h", "show/sequencer.h", "show/ is a floor above scenes/"},
      {"show/show.cpp", "tools/png_write.h", "tools/ is a floor above show/"},
      {"tools/stills.cpp", "web/web_show.h", "web/ stands beside tools/"},
      {"bench/audio/mixer_live.cpp", "tests/support/wav_file.h", "the tests are no floor of the show"},
      {"show/show_main.cpp", "support/temp_files.h", "support/ serves the tests and the benchmarks only"},
  };
  const fs::path root = test_temp_path("layers");
  fs::remove_all(root);
  for (const Row& r : rows) {
    const fs::path file = root / r.file;
    fs::create_directories(file.parent_path());
    // Two lines before the include, so that its line number is 3, then an angle-bracket form
    // of the same include on line 4 and one in a comment, which is no include.
    std::ofstream(file, std::ios::app) << "// a file\n\n#include \"" << r.include << "\"\n#include <"
                                       << r.include << ">\n// #include \"" << r.include << "\"\n";
  }
  std::vector<std::string> expected;
  for (const Row& r : rows)
    if (r.told)
      for (int line : {3, 4})
        expected.push_back(std::string(r.file) + ":" + std::to_string(line) + ": " + r.include + " (" +
                           r.told + ")");
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> found = breaches(root);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(joined(found), joined(expected));
  fs::remove_all(root);
}

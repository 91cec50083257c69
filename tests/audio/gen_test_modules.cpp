// gen_test_modules: writes the module player's own tracker modules (tests/audio/module_set.h)
// into a folder, NAME.s3m each, and beside the folder an index of what each one plays.
//
//   gen_test_modules FOLDER
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "tests/audio/module_set.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_test_modules FOLDER\n");
    return 2;
  }
  std::string dir = argv[1];
  mkdir(dir.c_str(), 0755);
  FILE* index = std::fopen((dir + ".txt").c_str(), "w");
  if (!index) {
    std::fprintf(stderr, "gen_test_modules: cannot write %s.txt\n", dir.c_str());
    return 1;
  }
  int failed = 0;
  for (const OwnModule& m : own_modules()) {
    std::string path = dir + "/" + m.name + ".s3m";
    std::vector<uint8_t> bytes = s3m_build(m.module);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
      std::fprintf(stderr, "gen_test_modules: cannot write %s\n", path.c_str());
      failed = 1;
    }
    if (f && std::fclose(f) != 0) failed = 1;
    std::fprintf(index, "%-28s %-8s %s\n", (m.name + ".s3m").c_str(),
                 (m.module.version & 0xF000) == 0x4000 && m.module.version != 0x4100 ? "extended" : "classic",
                 m.covers.c_str());
  }
  if (std::fclose(index) != 0) failed = 1;
  return failed;
}

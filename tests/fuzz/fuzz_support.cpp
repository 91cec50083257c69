// The fuzz targets' scratch files, in the tests' per-process folder.
#include "tests/fuzz/fuzz_support.h"

#include "support/temp_files.h"

#include <cstdio>
#include <cstdlib>

std::string fuzz_input_file(const char* name, const uint8_t* data, size_t size) {
  std::string path = test_temp_path(name);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();  // no scratch space: nothing below would test anything
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  return path;
}

void fuzz_check_failed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
  std::abort();
}

// A program of its own for the scratch folder's tests, which need a fresh process: it writes a
// file in its folder, prints the folder's path and ends normally, so the clean-up runs.
#include <cstdio>

#include "support/temp_files.h"

int main() {
  test_temp_file("probe.txt", {'o', 'k', '\n'});
  std::printf("%s\n", test_temp_dir().c_str());
  return 0;
}

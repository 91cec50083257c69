// Data files that could not be read, told once each on standard error (see data_file_notices.h).
// Runs on the show's main line, where dos_fopen is called.
#include "show/data_file_notices.h"

#include "platform/pc.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::string> told;  // the DOS paths already told

void tell(const char* dos_path, const char* host_path, const char* reason) {
  for (const std::string& name : told)
    if (name == dos_path) return;
  told.emplace_back(dos_path);
  std::fprintf(stderr, "demo: cannot read %s (%s: %s); the show runs without it\n", dos_path, host_path,
               reason);
}

}  // namespace

void data_file_notices_install() { dos_set_open_failure_hook(tell); }

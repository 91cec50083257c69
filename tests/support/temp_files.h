// The tests' scratch space: one folder per process under $TMPDIR (or /tmp), made on first use
// and removed when the process ends, so test programs that ctest runs side by side never share
// a file name. Leans on the standard library only, so benchmarks can use it too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The process's folder, an absolute path: <$TMPDIR or /tmp>/demo_<program>_XXXXXX. Set
// DEMO_KEEP_TEST_FILES to keep it after the process ends, for a look at a failure.
const std::string& test_temp_dir();

// A path inside that folder; nothing is created. `name` may hold subfolders the caller makes.
std::string test_temp_path(const std::string& name);

// Writes `bytes` to `path`, replacing what was there; false when it cannot.
bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);

// Writes `bytes` to test_temp_path(name) and returns that path (a failure is told on stderr
// and leaves the file missing or short, for the test's own load to report).
std::string test_temp_file(const std::string& name, const std::vector<uint8_t>& bytes);

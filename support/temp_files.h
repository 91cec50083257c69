// The tests' scratch space: one folder per process under $TMPDIR (or /tmp), made on first use
// and removed when the process ends, so test programs that ctest runs side by side never share
// a file name; and whole files written and read back. Leans on the standard library only, so
// benchmarks can use it too.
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

// The whole file's bytes into *bytes; false when it cannot be opened or read (*bytes then holds
// what was read).
bool read_bytes(const std::string& path, std::vector<uint8_t>* bytes);
// The whole file's bytes; empty when it cannot be read (as for an empty file: a test that must
// tell the two apart uses the form above).
std::vector<uint8_t> read_bytes(const std::string& path);
// The same as a string (the bytes as they are, no line-end translation).
std::string read_text(const std::string& path);

// Writes `bytes` to test_temp_path(name) and returns that path (a failure is told on stderr
// and leaves the file missing or short, for the test's own load to report).
std::string test_temp_file(const std::string& name, const std::vector<uint8_t>& bytes);

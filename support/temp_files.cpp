// The per-process scratch folder: made with mkdtemp (unique even when a program runs many
// times at once, as ctest does with each test case) and removed by the process that made it;
// whole-file writes and reads with stdio.
#include "support/temp_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <unistd.h>

namespace {

struct TempDir {
  std::string path;
  pid_t owner = getpid();

  TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string parent = base && *base ? base : "/tmp";
    std::error_code ec;
    parent = std::filesystem::absolute(parent, ec).string();
    std::string pattern = parent + "/demo_" + program_invocation_short_name + "_XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) {
      // Nothing a test writes could land anywhere sensible: stop here, saying why.
      std::fprintf(stderr, "cannot make a temporary folder %s: %s\n", pattern.c_str(), std::strerror(errno));
      std::abort();
    }
    path = name.data();
  }
  // A forked child that exits must not take its parent's folder with it.
  ~TempDir() {
    if (getpid() != owner || std::getenv("DEMO_KEEP_TEST_FILES")) return;
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

const std::string& test_temp_dir() {
  static const TempDir dir;
  return dir.path;
}

std::string test_temp_path(const std::string& name) { return test_temp_dir() + "/" + name; }

bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written;
}

bool read_bytes(const std::string& path, std::vector<uint8_t>* bytes) {
  bytes->clear();
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes->insert(bytes->end(), buffer, buffer + n);
  bool read = !std::ferror(f);
  std::fclose(f);
  return read;
}

std::vector<uint8_t> read_bytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  read_bytes(path, &bytes);
  return bytes;
}

std::string read_text(const std::string& path) {
  std::vector<uint8_t> bytes = read_bytes(path);
  return std::string(bytes.begin(), bytes.end());
}

std::string test_temp_file(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::string path = test_temp_path(name);
  if (!write_bytes(path, bytes)) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return path;
}

// DOS file names on the host: backslashes separate folders, and each name is matched without
// regard to case against the real directory. Data files are found beside the program wherever
// it is started from.
#include "platform/pc.h"

#include <cstring>
#include <dirent.h>
#include <string>
#include <strings.h>
#include <unistd.h>

namespace {

std::string program_directory() {
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return ".";
  buffer[n] = 0;
  char* slash = std::strrchr(buffer, '/');
  if (!slash) return ".";
  *slash = 0;
  return buffer[0] ? std::string(buffer) : std::string("/");
}

// Resolves path (already with '/' separators) below base, matching each component without
// regard to case. A component that does not exist is kept as written (for files being made).
std::string resolve(const std::string& base, const std::string& path) {
  std::string result = base;
  size_t at = 0;
  while (at <= path.size()) {
    size_t next = path.find('/', at);
    if (next == std::string::npos) next = path.size();
    std::string part = path.substr(at, next - at);
    at = next + 1;
    if (part.empty() || part == ".") continue;
    std::string chosen = part;
    std::string directory = result.empty() ? "/" : result;
    if (part != "..") {
      if (DIR* dir = opendir(directory.c_str())) {
        bool exact = false;
        std::string folded;
        while (dirent* entry = readdir(dir)) {
          if (std::strcmp(entry->d_name, part.c_str()) == 0) {
            exact = true;
            break;
          }
          if (folded.empty() && strcasecmp(entry->d_name, part.c_str()) == 0) folded = entry->d_name;
        }
        closedir(dir);
        if (!exact && !folded.empty()) chosen = folded;
      }
    }
    if (result.empty() || result.back() != '/') result += '/';
    result += chosen;
  }
  return result;
}

}  // namespace

FILE* dos_fopen(const char* path, const char* mode) {
  if (!path || !mode) return nullptr;
  std::string name(path);
  for (char& c : name)
    if (c == '\\') c = '/';
  if (name.empty()) return nullptr;
  if (name[0] == '/') return std::fopen(resolve("", name.substr(1)).c_str(), mode);
  bool reading = mode[0] == 'r' && !std::strchr(mode, '+');
  if (reading) {
    if (FILE* f = std::fopen(resolve(program_directory(), name).c_str(), mode)) return f;
  }
  return std::fopen(resolve(".", name).c_str(), mode);
}

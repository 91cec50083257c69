// DOS file names on the host: backslashes separate folders, and each name is matched without
// regard to case against the real directory. Data files are found beside the program wherever
// it is started from. A file opened for reading must be a regular file (platform/host_files.h):
// a FIFO or a folder in place of a data file reads as missing, and whoever installed the
// failure hook is told. A file opened for writing (the recording) must be a regular file too,
// or the null device: a FIFO, a folder, a socket or another device cannot be created, at once.
#include "platform/pc.h"

#include "platform/host_files.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <strings.h>
#include <unistd.h>

namespace {

DosOpenFailureHook open_failure_hook;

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
    // The name as written wins over one that differs in case: when it is there, no listing.
    struct stat st;
    bool exact_there = ::lstat((directory == "/" ? "/" + part : directory + "/" + part).c_str(), &st) == 0;
    if (part != ".." && !exact_there) {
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

// A regular file opened for reading, or null with *error set (host_open_file's codes).
FILE* open_for_reading(const std::string& host_path, const char* mode, int* error) {
  int fd = host_open_file(host_path.c_str(), O_RDONLY, HOST_FILE_REGULAR, error);
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, mode);
  if (!f) {
    *error = errno;
    close(fd);
  }
  return f;
}

// A regular file (or the null device) opened for writing as fopen's mode asks, or null.
FILE* open_for_writing(const std::string& host_path, const char* mode) {
  int flags = std::strchr(mode, '+') ? O_RDWR : O_WRONLY;
  if (mode[0] == 'w') flags |= O_CREAT | O_TRUNC;
  if (mode[0] == 'a') flags |= O_CREAT | O_APPEND;
  int error = 0;
  int fd = host_open_file(host_path.c_str(), flags, HOST_FILE_REGULAR | HOST_FILE_NULL, &error);
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, mode);
  if (!f) close(fd);
  return f;
}

}  // namespace

void dos_set_open_failure_hook(DosOpenFailureHook hook) { open_failure_hook = hook; }

FILE* dos_fopen(const char* path, const char* mode) {
  if (!path || !mode) return nullptr;
  std::string name(path);
  for (char& c : name)
    if (c == '\\') c = '/';
  if (name.empty()) return nullptr;
  bool reading = mode[0] == 'r' && !std::strchr(mode, '+');
  if (!reading) {
    std::string target = name[0] == '/' ? resolve("", name.substr(1)) : resolve(".", name);
    return open_for_writing(target, mode);
  }
  // Absolute: that file. Relative: beside the program, then in the current directory; the
  // failure told is the first that is not a plain absence (a FIFO beside the program matters
  // more than no file in the current directory).
  std::string tried[2];
  int count = 0;
  if (name[0] == '/') {
    tried[count++] = resolve("", name.substr(1));
  } else {
    tried[count++] = resolve(program_directory(), name);
    tried[count++] = resolve(".", name);
  }
  int told = -1, told_error = 0;
  for (int i = 0; i < count; i++) {
    int error = 0;
    if (FILE* f = open_for_reading(tried[i], mode, &error)) return f;
    if (told < 0 || (told_error == ENOENT && error != ENOENT)) {
      told = i;
      told_error = error;
    }
  }
  if (open_failure_hook) {
    // Told as an absolute path, which says where the current directory was.
    std::string where = tried[told];
    char cwd[4096];
    if (where.rfind("./", 0) == 0 && getcwd(cwd, sizeof cwd))
      where = (std::strcmp(cwd, "/") == 0 ? std::string() : std::string(cwd)) + where.substr(1);
    open_failure_hook(path, where.c_str(), host_file_error_text(told_error));
  }
  return nullptr;
}

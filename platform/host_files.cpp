// Non-blocking opens of host files of the kinds a caller accepts (see host_files.h).
#include "platform/host_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

bool accepted(const struct stat& st, int kinds) {
  if (S_ISREG(st.st_mode)) return (kinds & HOST_FILE_REGULAR) != 0;
  if (!S_ISCHR(st.st_mode)) return false;
  if (kinds & HOST_FILE_DEVICE) return true;
  return (kinds & HOST_FILE_NULL) && major(st.st_rdev) == 1 && minor(st.st_rdev) == 3;
}

}  // namespace

int host_open_file(const char* path, int flags, int kinds, int* error) {
  int ignored;
  if (!error) error = &ignored;
  *error = 0;
  if (!path || !*path) {
    *error = ENOENT;
    return -1;
  }
  // O_NONBLOCK: a FIFO opens at once (for writing without a reader it fails with ENXIO, as a
  // socket does), so its kind can be seen before anything waits on it. A folder opened for
  // writing fails with EISDIR; both are told as the kind they are.
  int fd = ::open(path, flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    int e = errno;
    struct stat st;
    if ((e == ENXIO || e == EISDIR) && ::stat(path, &st) == 0 && !accepted(st, kinds))
      *error = -int(st.st_mode & S_IFMT);
    else
      *error = e;
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    *error = errno;
    ::close(fd);
    return -1;
  }
  if (!accepted(st, kinds)) {
    *error = -int(st.st_mode & S_IFMT);
    ::close(fd);
    return -1;
  }
  int status = ::fcntl(fd, F_GETFL);
  if (status != -1) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

const char* host_file_error_text(int error) {
  if (error >= 0) return std::strerror(error);
  switch (mode_t(-error)) {
    case S_IFDIR:
      return "a folder, not a regular file";
    case S_IFIFO:
      return "a FIFO, not a regular file";
    case S_IFSOCK:
      return "a socket, not a regular file";
    case S_IFCHR:
    case S_IFBLK:
      return "a device, not a regular file";
    default:
      return "not a regular file";
  }
}

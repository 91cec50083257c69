// The recording's destination in the program: a file made with dos_fopen, written through the
// C library's stream with a buffer of AVI_IO_BUFFER_BYTES, so the file sees large writes only.
// A rewrite in place first delivers what the stream holds, then writes beside it (pwrite), so
// the stream never moves or seeks back; after a failed write the stream's buffer is dropped,
// the file measured (fstat) and cut (ftruncate). Leans on dos_fopen (platform/pc.h).
#include "recorder/avi.h"

#include <cstdio>
#include <cstdlib>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/pc.h"

namespace {

struct AviFile {
  FILE* stream;
  char* io_buffer;  // AVI_IO_BUFFER_BYTES, the stream's full buffer
};

int file_write(void* context, const void* data, uint32_t count) {
  return fwrite(data, 1, count, static_cast<AviFile*>(context)->stream) == count;
}

int file_patch(void* context, uint32_t offset, const void* data, uint32_t count) {
  FILE* f = static_cast<AviFile*>(context)->stream;
  if (__fpending(f) > 0 && fflush(f) != 0) return 0;
  return pwrite(fileno(f), data, count, off_t(offset)) == ssize_t(count);
}

int64_t file_measure(void* context) {
  FILE* f = static_cast<AviFile*>(context)->stream;
  __fpurge(f);
  struct stat st;
  int fd = fileno(f);
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return int64_t(st.st_size);
}

int file_cut(void* context, uint32_t size) {
  return ftruncate(fileno(static_cast<AviFile*>(context)->stream), off_t(size)) == 0;
}

int file_close(void* context) {
  AviFile* file = static_cast<AviFile*>(context);
  int closed = fclose(file->stream) == 0;
  free(file->io_buffer);
  free(file);
  return closed;
}

}  // namespace

int32_t avi_open(const char* path) {
  avi_open_sink(AviSink{});
  AviFile* file = static_cast<AviFile*>(calloc(1, sizeof(AviFile)));
  char* buffer = static_cast<char*>(malloc(AVI_IO_BUFFER_BYTES));
  if (file == nullptr || buffer == nullptr) {
    free(file);
    free(buffer);
    avi_writer.error = RECORDER_ERROR_MEMORY;
    return avi_writer.error;
  }
  file->io_buffer = buffer;
  file->stream = dos_fopen(path, "wb");
  if (file->stream == nullptr) {
    free(buffer);
    free(file);
    avi_writer.error = RECORDER_ERROR_CREATE;
    return avi_writer.error;
  }
  setvbuf(file->stream, buffer, _IOFBF, AVI_IO_BUFFER_BYTES);
  return avi_open_sink(AviSink{file, file_write, file_patch, file_measure, file_cut, file_close});
}

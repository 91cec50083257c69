// Opening host files that must not hold the show up. A FIFO waits in open() until someone opens
// its other end and in read() until someone writes; a socket cannot be opened at all; a folder
// or a device read as a data file gives nothing the show can use. So the files the program
// reads and writes (data files, the recording, DEMO_AUDIO, DEMO_STATS) are opened without
// waiting and kept only when they are of a kind the caller accepts; anything else reads as a
// file that is not there.
// Any thread; no state.
#pragma once

// Kinds a caller accepts (a mask).
constexpr int HOST_FILE_REGULAR = 1;  // a plain file
constexpr int HOST_FILE_DEVICE = 2;   // a character device (/dev/null...)
constexpr int HOST_FILE_NULL = 4;     // the null device alone, which takes anything at once

// open(2) of path with flags (O_RDONLY or O_WRONLY, O_CREAT, O_TRUNC; mode 0666 for a file it
// creates), without waiting on a FIFO, keeping the descriptor only when the file is of one of
// `kinds`. Returns the descriptor (blocking, close-on-exec), or -1 with *error set: an errno
// value (> 0), or, for a file of another kind, the negative of its st_mode type bits.
int host_open_file(const char* path, int flags, int kinds, int* error);
// The reason for an error of host_open_file, as a user reads it ("No such file or directory",
// "a FIFO, not a regular file"...).
const char* host_file_error_text(int error);

// The line on standard error for a data file the show could not read (missing, unreadable, or
// not a regular file: a FIFO, a folder, a device). The show runs on without it, as it always
// did; the line says which file it was and why, once per file however often the show asks for
// it again. Only the program `demo` installs it: the tools and the tests stay quiet.
#pragma once

// Installs the notice as the DOS file service's open-failure hook (platform/pc.h).
void data_file_notices_install();

// The frame clock's and the sound path's figures when the show ends, written to the file
// DEMO_STATS names (read by bench/live_show.sh): one "name value" pair per line.
#pragma once

// Creates the file at start-up, so that a path that cannot be written is known before the
// show: false then (show_stats_error tells why). Only a regular file is written: anything else
// (a FIFO, a folder, a device) counts as a path that cannot be written. True also when path is
// null or empty (no file asked).
bool show_stats_open(const char* path);
const char* show_stats_error();
// Writes the figures into the file show_stats_open made, and closes it; nothing without one.
// A failed write is told on standard error.
void show_stats_write();

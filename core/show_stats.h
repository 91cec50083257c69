// The frame clock's and the sound path's figures when the show ends, written to the file
// DEMO_STATS names (read by bench/live_show.sh): one "name value" pair per line.
#pragma once

// Writes the figures to `path`; nothing when path is null or empty or the file can't be made.
void show_stats_write(const char* path);

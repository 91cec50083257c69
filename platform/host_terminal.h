// Standard input on a terminal, for a show without a window. In the terminal's usual line mode
// an Esc byte waits for Enter, so for the show's run the terminal is put in non-canonical mode
// without echo: a key reaches the show at once and is not shown; Ctrl+C still signals. Its
// settings are put back on every way out: the show's end (Esc, a stop request, a recording's
// end, the fatal path), exit(), and the rescue after a stop that was not answered.
#pragma once

// Main thread, once: changes the settings when standard input is a terminal of which the
// process is in the foreground (in the background the terminal belongs to others, and changing
// it would stop the process). True when it did; it then restores them at exit() too.
bool host_terminal_input_begin();
// Puts the settings back as they were (nothing when they were not changed, or already put
// back). Any thread, async-signal-safe; never waits for output a stopped terminal holds.
void host_terminal_restore();

// The show on the simulated virtual PC, for the drivers that run it headless and as fast as
// they like (the stills tool, the scene benchmark, the scene tests, the WebAssembly build): no
// display, no sound output, time advanced only by the show itself. Main line only.
#pragma once

#include "show/show.h"

// Boots the simulated PC as the program boots it (show/show_machine.h)
// and opens the show on it in the recording variant; data files are looked up in data_dir
// (the program's own folder is searched first, as on DOS; null or "" keeps the current
// folder). 0 when the folder cannot be entered or the show cannot start (the machine is off
// again then). Booting a booted show closes it first.
int show_headless_open(const char* data_dir, const ShowConfig& config);
// The simulated PC booted as above, without the show: for a driver that opens the show itself
// (the web page's recorder). 0 when the folder cannot be entered (the machine is off again).
int show_headless_boot(const char* data_dir);
// The recording variant that ends after the last scene, from the first scene, idling.
ShowConfig show_headless_config();
// Closes the show and turns the machine off; nothing when not booted.
void show_headless_close();
// Esc pressed and released on the simulated PC's keyboard, as the program's backends press
// it, and delivered at once (the machine's clock does not move for it): the show's own
// keyboard handler takes it, so the next pass does not run.
void show_headless_escape();

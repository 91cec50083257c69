// The engine's long loops (texture tables, rendering into textures, the tiled drawer) give
// the mixer a turn through engine_pump: it calls the pump the program installed
// (show_install_hooks, core/main.h, installs sound_pump), or nothing when there is none.
// Main line only.
#pragma once

typedef void (*EnginePump)();

void engine_set_pump(EnginePump pump);  // none = the loops run without a turn for anyone
void engine_pump();

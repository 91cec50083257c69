// The engine's pump hook: one function pointer, set by the program, none by default.
#include "engine/pump.h"

namespace {

EnginePump pump;

}  // namespace

void engine_set_pump(EnginePump p) { pump = p; }

void engine_pump() {
  if (pump) pump();
}

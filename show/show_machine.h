// The virtual PC as the show boots it, for every driver that boots one (the program, the
// headless drivers): the project's own 8x8 shapes in its ROM, the PC having none of its own.
#pragma once

#include "platform/machine.h"

// simulated: time advanced by the show alone (the headless drivers); display and sound_output:
// what the host has to show the picture and play the card's output on.
MachineConfig show_machine_config(bool simulated, bool display, bool sound_output);

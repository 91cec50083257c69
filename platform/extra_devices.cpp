// The expansion cards plugged into the virtual PC, attached at every machine reset.
#include "platform/machine.h"

void machine_attach_extra_devices() {}

// The expansion cards plugged into the virtual PC, attached at every machine reset.
#include "platform/dma.h"
#include "platform/machine.h"
#include "platform/sb16.h"

void machine_attach_extra_devices() {
  dma_attach();
  sb16_attach();  // present only where BLASTER (the user's or the boot default) points
}

// The wake-up of a build without signals or threads (WebAssembly, machine_wakeup.h): there is
// none, so the machine runs its simulated clock only, where nothing waits for one.
#include "platform/machine_wakeup.h"

bool wakeup_available() { return false; }
bool wakeup_install(void (*)()) { return false; }
void wakeup_remove() {}
void wakeup_arm(int64_t) {}
bool wakeup_halt(bool (*due)(), const timespec*) { return due(); }
bool wakeup_kick() { return false; }

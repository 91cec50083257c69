// The backplane of the virtual PC: the time base, the port map, the device schedule and the
// delivery of interrupts to the show's main line, as on one processor.
//
// The main line runs on one thread, the only target of the wake-up (machine_wakeup.h): a timer
// armed at the earliest device event and host threads' kicks both send it; its handler takes
// the interrupts that are due, unless the virtual interrupt flag is clear or a port access or a
// delivery is under way, in which case it leaves them pending for the moment interrupts are
// enabled again or the access ends. Interrupt handlers therefore never nest and never run
// inside a port access. HLT is one atomic wait for the wake-up.
//
// With the simulated clock there is no wake-up: time moves by machine_sim_advance, by halting
// to the next event, and by a fixed cost per port access, and interrupts are taken at the same
// points (end of a port access, enabling interrupts, halting). A build without a wake-up
// (WebAssembly) runs the simulated clock whatever the configuration asks.
#include "platform/machine.h"

#include "platform/machine_wakeup.h"
#include "platform/pc.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

void pit_attach();
void keyboard_controller_attach();
void vga_attach();
void machine_attach_extra_devices();

namespace {

constexpr int MAX_DEVICES = 16;
constexpr int MAX_DEFAULT_ENV = 8;

struct PortSlot {
  PortReader reader;
  PortWriter writer;
};

struct DefaultEnv {
  char name[32];
  char value[96];
};

struct Machine {
  MachineConfig config;
  std::atomic<bool> initialised;  // read by host threads that kick

  // Time base.
  int64_t base_ns;        // host monotonic time of machine time 0
  MachineTime sim_time;   // simulated clock
  MachineTime port_cost;  // simulated cost of one port access

  // Processor.
  std::atomic<int> interrupt_flag;  // virtual IF
  std::atomic<int> busy;            // in a port access or a delivery: defer interrupts
  std::atomic<int> pending;         // a wake-up arrived while deferred
  std::atomic<int> reschedule;      // a device's next event changed
  InterruptHandler vectors[256];

  // Devices and ports.
  const MachineDevice* devices[MAX_DEVICES];
  int device_count;
  PortSlot ports[65536];

  // Real-time delivery.
  bool have_timer;
  MachineTime armed_deadline;

  DefaultEnv default_env[MAX_DEFAULT_ENV];
  int default_env_count;
  MachineExit exit_function;
};

Machine machine;

uint8_t unmapped_read(uint16_t, MachineTime) { return 0xFF; }
void unmapped_write(uint16_t, uint8_t, MachineTime) {}

int64_t host_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

MachineTime next_deadline() {
  MachineTime next = TIME_NEVER;
  for (int i = 0; i < machine.device_count; i++) {
    MachineTime t = machine.devices[i]->next_event();
    if (t < next) next = t;
  }
  return next;
}

void advance_devices(MachineTime now) {
  for (int i = 0; i < machine.device_count; i++) machine.devices[i]->advance(now);
}

// Arms the wake-up timer at the earliest device event (real clock only).
void arm_timer() {
  machine.reschedule.store(0, std::memory_order_relaxed);
  if (machine.config.simulated || !machine.have_timer) return;
  MachineTime deadline = next_deadline();
  if (deadline == machine.armed_deadline) return;
  machine.armed_deadline = deadline;
  int64_t at = -1;
  if (deadline != TIME_NEVER) {
    // Round up so the timer never fires before the event is due.
    __int128 ns = (__int128(deadline) * 1000000000 + TIME_UNITS_PER_SECOND - 1) / TIME_UNITS_PER_SECOND;
    at = machine.base_ns + int64_t(ns);
  }
  wakeup_arm(at);
}

// Brings the devices up to now and takes every interrupt that is due while the flag is set.
// Entered with busy clear; leaves it clear.
void service() {
  machine.busy.store(1, std::memory_order_seq_cst);
  for (;;) {
    machine.pending.store(0, std::memory_order_relaxed);
    advance_devices(machine_now());
    int vector = machine.interrupt_flag.load(std::memory_order_relaxed) ? pic_acknowledge() : -1;
    if (vector >= 0) {
      InterruptHandler handler = machine.vectors[vector];
      machine.interrupt_flag.store(0, std::memory_order_relaxed);
      machine.busy.store(0, std::memory_order_seq_cst);
      if (handler) handler();
      machine.busy.store(1, std::memory_order_seq_cst);
      machine.interrupt_flag.store(1, std::memory_order_relaxed);  // IRET
      continue;
    }
    arm_timer();
    machine.busy.store(0, std::memory_order_seq_cst);
    // A wake-up that came in while we were busy is served now, not at the next event.
    if (machine.pending.load(std::memory_order_seq_cst) &&
        machine.interrupt_flag.load(std::memory_order_relaxed)) {
      machine.busy.store(1, std::memory_order_seq_cst);
      continue;
    }
    return;
  }
}

bool interrupts_due() {
  if (machine.pending.load(std::memory_order_relaxed)) return true;
  if (machine.reschedule.load(std::memory_order_relaxed)) return true;
  if (pic_pending()) return true;
  if (machine.config.simulated) return next_deadline() <= machine.sim_time;
  return false;
}

// After a port access or on enabling interrupts: take what became due.
void check_interrupts() {
  if (!machine.interrupt_flag.load(std::memory_order_relaxed)) {
    if (machine.reschedule.load(std::memory_order_relaxed)) {
      machine.busy.store(1, std::memory_order_seq_cst);
      arm_timer();
      machine.busy.store(0, std::memory_order_seq_cst);
    }
    return;
  }
  if (interrupts_due()) service();
}

// The wake-up's handler, on the main line's thread.
void on_wake() {
  if (!machine.interrupt_flag.load(std::memory_order_relaxed) ||
      machine.busy.load(std::memory_order_seq_cst)) {
    machine.pending.store(1, std::memory_order_seq_cst);
  } else {
    service();
  }
}

// HLT's test, with the wake-up blocked: the flag set, anything due already?
bool set_flag_and_check() {
  machine.interrupt_flag.store(1, std::memory_order_seq_cst);
  return interrupts_due();
}

// Sleeps until the next interrupt has been taken (real clock), or moves the simulated clock
// to the next event. Entered with the flag clear; returns with it set.
void halt_until_interrupt(const timespec* timeout) {
  if (machine.config.simulated) {
    machine.interrupt_flag.store(1, std::memory_order_relaxed);
    if (interrupts_due()) {
      service();
      return;
    }
    MachineTime next = next_deadline();
    if (next == TIME_NEVER) return;
    if (timeout) {
      MachineTime limit =
          machine.sim_time + MachineTime(timeout->tv_nsec) * TIME_UNITS_PER_SECOND / 1000000000;
      if (next > limit) next = limit;
    }
    if (next > machine.sim_time) machine.sim_time = next;
    service();
    return;
  }
  if (wakeup_halt(set_flag_and_check, timeout)) service();
}

void default_exit(int code) { std::exit(code); }

}  // namespace

// ---- Backplane ----

void machine_init(const MachineConfig& config) {
  machine_shutdown();
  machine.config = config;
  if (!wakeup_available()) machine.config.simulated = true;
  machine.base_ns = host_ns();
  machine.sim_time = 0;
  machine.port_cost = TIME_UNITS_PER_CLOCK / 16;
  machine.interrupt_flag.store(0);
  machine.busy.store(0);
  machine.pending.store(0);
  machine.reschedule.store(0);
  machine.device_count = 0;
  machine.default_env_count = 0;
  if (!machine.exit_function) machine.exit_function = default_exit;
  for (PortSlot& slot : machine.ports) slot = PortSlot{unmapped_read, unmapped_write};
  std::memset(machine.vectors, 0, sizeof machine.vectors);
  machine.have_timer = false;
  machine.armed_deadline = TIME_NEVER;

  memory_reset();
  pic_reset();
  pit_attach();
  keyboard_controller_attach();
  vga_attach();
  machine_attach_extra_devices();
  bios_reset();
  if (config.rom_font_8x8) bios_set_rom_font(config.rom_font_8x8);

  if (!machine.config.simulated) machine.have_timer = wakeup_install(on_wake);
  machine.initialised.store(true);
  machine.interrupt_flag.store(1);
  check_interrupts();
}

void machine_shutdown() {
  if (!machine.initialised.exchange(false)) return;
  machine.interrupt_flag.store(0);
  wakeup_remove();
  machine.have_timer = false;
  machine.device_count = 0;
}

const MachineConfig& machine_config() { return machine.config; }

MachineTime machine_now() {
  if (machine.config.simulated) return machine.sim_time;
  int64_t ns = host_ns() - machine.base_ns;
  if (ns < 0) ns = 0;
  return MachineTime(__int128(ns) * TIME_UNITS_PER_SECOND / 1000000000);
}

void machine_sim_advance(MachineTime units) {
  MachineTime target = machine.sim_time + units;
  for (;;) {
    MachineTime next = next_deadline();
    if (next > target) break;
    if (next > machine.sim_time) machine.sim_time = next;
    if (machine.interrupt_flag.load()) {
      service();
    } else {
      advance_devices(machine.sim_time);
      if (next_deadline() <= machine.sim_time) break;  // nothing moves until interrupts are on
    }
  }
  // Handlers' port accesses may have carried the clock past the target already.
  if (machine.sim_time < target) machine.sim_time = target;
  if (machine.interrupt_flag.load())
    service();
  else
    advance_devices(machine.sim_time);
}

void machine_sim_set_port_cost(MachineTime units) { machine.port_cost = units; }

void machine_kick() {
  if (!machine.initialised) return;
  if (machine.config.simulated) {
    machine.pending.store(1);
    return;
  }
  if (!wakeup_kick()) machine.pending.store(1);
}

void machine_add_device(const MachineDevice* device) {
  for (int i = 0; i < machine.device_count; i++)
    if (machine.devices[i] == device) return;  // attached again after a reset of its own
  if (machine.device_count < MAX_DEVICES) machine.devices[machine.device_count++] = device;
}

void machine_map_ports(uint16_t first, uint16_t last, PortReader reader, PortWriter writer) {
  for (uint32_t p = first; p <= last; p++)
    machine.ports[p] = PortSlot{reader ? reader : unmapped_read, writer ? writer : unmapped_write};
}

void machine_reschedule() { machine.reschedule.store(1, std::memory_order_relaxed); }

void machine_set_default_env(const char* name, const char* value) {
  for (int i = 0; i < machine.default_env_count; i++) {
    if (std::strcmp(machine.default_env[i].name, name) == 0) {
      std::snprintf(machine.default_env[i].value, sizeof machine.default_env[i].value, "%s", value);
      return;
    }
  }
  if (machine.default_env_count == MAX_DEFAULT_ENV) return;
  DefaultEnv& env = machine.default_env[machine.default_env_count++];
  std::snprintf(env.name, sizeof env.name, "%s", name);
  std::snprintf(env.value, sizeof env.value, "%s", value);
}

void machine_set_exit(MachineExit exit_function) {
  machine.exit_function = exit_function ? exit_function : default_exit;
}

// ---- Services of platform/pc.h ----

uint8_t inportb(uint16_t port) {
  int outer = machine.busy.exchange(1, std::memory_order_seq_cst);
  if (machine.config.simulated) machine.sim_time += machine.port_cost;
  uint8_t value = machine.ports[port].reader(port, machine_now());
  machine.busy.store(outer, std::memory_order_seq_cst);
  if (!outer) check_interrupts();
  return value;
}

void outportb(uint16_t port, uint8_t value) {
  int outer = machine.busy.exchange(1, std::memory_order_seq_cst);
  if (machine.config.simulated) machine.sim_time += machine.port_cost;
  machine.ports[port].writer(port, value, machine_now());
  machine.busy.store(outer, std::memory_order_seq_cst);
  if (!outer) check_interrupts();
}

int machine_interrupts_enabled() { return machine.interrupt_flag.load(); }

void cpu_disable_interrupts() { machine.interrupt_flag.store(0, std::memory_order_seq_cst); }

void cpu_enable_interrupts() {
  machine.interrupt_flag.store(1, std::memory_order_seq_cst);
  check_interrupts();
}

void cpu_enable_and_halt() { halt_until_interrupt(nullptr); }

// Under a DPMI host the program runs at ring 3, so the tick wait gives the slice back.
int cpu_privilege_level() { return 3; }

InterruptHandler dos_get_vector(uint8_t vector) { return machine.vectors[vector]; }

// A device may wait on a vector (the keyboard holds its keys from the BIOS's handler).
void dos_set_vector(uint8_t vector, InterruptHandler handler) {
  machine.vectors[vector] = handler;
  machine_reschedule();
}

// A multitasking host gives the processor to others and comes back at the next interrupt or
// after a slice at the latest.
void dos_release_time_slice() {
  int saved_flag = machine.interrupt_flag.load();
  timespec slice{0, 10 * 1000 * 1000};
  machine.interrupt_flag.store(0);
  halt_until_interrupt(&slice);
  machine.interrupt_flag.store(saved_flag);
}

const char* dos_getenv(const char* name) {
  const char* value = std::getenv(name);
  if (value) return value;
  for (int i = 0; i < machine.default_env_count; i++)
    if (std::strcmp(machine.default_env[i].name, name) == 0) return machine.default_env[i].value;
  return nullptr;
}

void dos_exit(int code) {
  machine.exit_function(code);
  std::exit(code);
}

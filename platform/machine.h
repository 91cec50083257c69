// The virtual PC's backplane: one time base for every device, the interrupt flag and delivery
// of interrupts to the show's main line, the port map, and the device schedule.
//
// Contract for device files (pit.cpp, pic.cpp, vga.cpp, ...):
// - A device keeps its state as a function of machine time. Its port handlers receive the
//   time of the access; they run on the show's thread with delivery deferred (never inside an
//   interrupt handler's own port access, never two at once).
// - A device that needs to act at a future time (raise an IRQ, consume a sample) reports it
//   through next_event; advance(now) is then called at or after that time, on the show's
//   thread, and may raise IRQs with pic_raise_irq. A port handler that changes the device's
//   schedule calls machine_reschedule.
// - State shared with host threads (audio device, window, input) goes through lock-free
//   structures only; a host thread that made work for a device calls machine_kick.
//
// Time: units of 1/64 PIT clock, so PIT clocks are exact and every rate derives without drift.
// Normal runs read the host's monotonic clock; tests use a simulated clock that advances only
// by machine_sim_advance, by halting and by a small fixed cost per port access.
#pragma once

#include <cstdint>

typedef uint64_t MachineTime;
constexpr uint64_t PIT_HZ = 1193182;
constexpr uint64_t TIME_UNITS_PER_CLOCK = 64;
constexpr uint64_t TIME_UNITS_PER_SECOND = PIT_HZ * TIME_UNITS_PER_CLOCK;
constexpr MachineTime TIME_NEVER = ~MachineTime(0);

struct MachineConfig {
  bool simulated;     // time advanced by hand (tests) instead of the host's clock; always in a
                      // build without the real clock's wake-up (WebAssembly, machine_wakeup.h)
  bool display;       // a display is attached: the VGA shows a retrace and publishes frames
  bool sound_output;  // an audio output exists: the boot configuration sets BLASTER
  // 1024 bytes: the 8x8 shapes of codes 0..127 the BIOS ROM holds, or none (a blank ROM).
  // The machine copies them at boot; the program chooses them, the PC has none of its own.
  const uint8_t* rom_font_8x8 = nullptr;
};

// Resets every device and the first megabyte, and binds interrupt delivery to the calling
// thread (the show's main line). Interrupts start enabled.
void machine_init(const MachineConfig& config);
void machine_shutdown();
const MachineConfig& machine_config();
MachineTime machine_now();

// Simulated clock only.
void machine_sim_advance(MachineTime units);  // runs the events and interrupts on the way
void machine_sim_set_port_cost(MachineTime units);

// The virtual interrupt flag, for services that must not be interrupted half-way.
int machine_interrupts_enabled();

// From any thread: ask the show's thread to advance the devices soon.
void machine_kick();

// Devices.
struct MachineDevice {
  MachineTime (*next_event)();       // earliest time advance must run, or TIME_NEVER
  void (*advance)(MachineTime now);  // bring the device up to now
};
void machine_add_device(const MachineDevice* device);
typedef uint8_t (*PortReader)(uint16_t port, MachineTime now);
typedef void (*PortWriter)(uint16_t port, uint8_t value, MachineTime now);
void machine_map_ports(uint16_t first, uint16_t last, PortReader reader, PortWriter writer);
void machine_reschedule();

// Variables of the boot configuration, used when the user's environment has none.
void machine_set_default_env(const char* name, const char* value);

// The fatal path's exit; the host backend replaces the default (std::exit).
typedef void (*MachineExit)(int code);
void machine_set_exit(MachineExit exit_function);

// Interrupt controllers (pic.cpp).
void pic_reset();
void pic_raise_irq(int irq);  // an edge on line irq (0..15)
int pic_acknowledge();        // vector of the interrupt to take now, or -1
int pic_pending();            // 1 if pic_acknowledge would give a vector
uint16_t pic_in_service();    // in-service bits, slave in the high byte
uint16_t pic_masks();         // mask bits, slave in the high byte

// The first megabyte (memory.cpp).
void memory_reset();  // zero it and free every DPMI block

// BIOS (bios.cpp).
void bios_reset();                                   // vectors, BIOS data area, a blank ROM
void bios_set_rom_font(const uint8_t shapes[1024]);  // the 8x8 shapes of codes 0..127
void bios_timer_handler();                           // the handler the show's timer handler chains to
bool bios_has_keyboard_vector();                     // vector 9 is still the BIOS's own handler

// The services the show calls in place of the DOS extender, the DPMI host, the BIOS and the
// PC's I/O ports. Everything behind this header is the virtual PC (platform/*.cpp); the show
// above it only moves bytes through ports, memory and interrupt vectors, as it would on DOS.
//
// Contexts: every call may be made from the main line; port I/O, the interrupt flag calls and
// phys_mem may also be made from an interrupt handler. Interrupt handlers are plain functions
// without arguments; they run with interrupts disabled, never nest, and end with their own
// end-of-interrupt (or by calling the handler they chain to).
#pragma once

#include <cstdint>
#include <cstdio>

// ---- I/O ports (one byte; every access is atomic with respect to interrupts) ----
uint8_t inportb(uint16_t port);
void outportb(uint16_t port, uint8_t value);

// ---- Processor ----
void cpu_disable_interrupts();  // CLI
void cpu_enable_interrupts();   // STI; a pending interrupt is taken at once
void cpu_enable_and_halt();     // STI immediately followed by HLT: returns after a wake-up,
                                // normally the interrupt that ended the halt
int cpu_privilege_level();      // low two bits of the code selector (3 under a DPMI host)

// ---- Protected-mode interrupt vectors (INT 21h AH=35h / AH=25h) ----
typedef void (*InterruptHandler)();
InterruptHandler dos_get_vector(uint8_t vector);
void dos_set_vector(uint8_t vector, InterruptHandler handler);

// ---- DPMI conventional memory (INT 31h 0100h / 0101h) ----
// Allocates paragraphs (16 bytes each) below 1 MiB. Returns 0 on success (carry clear) with the
// real-mode segment and a selector; returns 1 (carry set) when the arena cannot satisfy it.
int dpmi_alloc_dos_memory(uint32_t paragraphs, uint16_t* segment, uint16_t* selector);
int dpmi_free_dos_memory(uint16_t selector);  // 0 on success, 1 for an unknown selector

// ---- The first megabyte, flat at its physical addresses ----
// VGA memory at 0xA0000, the BIOS data area (tick count at 0x46C), the ROM 8x8 shapes at
// 0xFFA6E. Addresses up to 0x10FFEF (the HMA) are valid.
uint8_t* phys_mem(uint32_t physical_address);
constexpr uint32_t PHYS_VGA_MEMORY = 0xA0000;
constexpr uint32_t PHYS_BIOS_TICKS = 0x46C;
constexpr uint32_t PHYS_ROM_FONT_8X8 = 0xFFA6E;

// ---- BIOS and DOS services ----
void bios_set_video_mode(uint8_t mode);  // INT 10h AH=0: 0x13 or 3
void dos_release_time_slice();           // INT 2Fh AX=1680h
// fopen with a DOS path: backslashes separate folders and names match without regard to case.
// Relative paths opened for reading are looked up beside the program first, then in the
// current directory; relative paths opened for writing are made in the current directory.
// A file opened for reading must be a regular file: a FIFO, a folder or a device there reads
// as missing (null), so no open or read waits for a writer that never comes. One opened for
// writing must be a regular file or the null device; anything else cannot be created (null).
FILE* dos_fopen(const char* path, const char* mode);
// Called (main line) each time dos_fopen cannot open a file for reading: the path as the show
// gave it, the host path that was looked at, and why ("No such file or directory", "a FIFO,
// not a regular file"...). None is installed unless the program installs one.
typedef void (*DosOpenFailureHook)(const char* dos_path, const char* host_path, const char* reason);
void dos_set_open_failure_hook(DosOpenFailureHook hook);
const char* dos_getenv(const char* name);  // the environment as the show's DOS sees it

// Ends the program from any point of the main line (the fatal path): exit code as given.
[[noreturn]] void dos_exit(int code);

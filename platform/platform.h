// What the demonstration reaches of the machine, declared here and nowhere
// else: port I/O, the video BIOS, the far byte fill, the console and the
// runtime; and the program's entry and the runtime's random rule, which both
// machines share. The host program and the web page implement them over the
// emulated PC (platform/pc/), the DOS build over the real one
// (platform/dos/). Nothing in demo/, vga/, palette/ or draw/ reaches the
// machine any other way.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Port I/O: reads one byte from an I/O port.
uint8_t PortIn(uint16_t port);
// Port I/O: writes one byte to an I/O port.
void PortOut(uint16_t port, uint8_t value);

// Int 10h with AX as given; must serve AH=00h (set mode) for AL=13h and 03h.
void VideoBiosCall(uint16_t ax);

// Stores `count` copies of `value` at segment:offset upwards; the offset wraps within the segment.
void FarFill(uint16_t segment, uint16_t offset, uint8_t value, uint16_t count);

// Blanks the text screen and homes the cursor (into a file: nothing).
void ConsoleClear();
// Writes `text` (LF as the only line end) to standard output: a terminal shows it, with each LF as CR LF, before the
// call returns; a file gets it buffered, with plain LF.
void ConsoleWrite(const char* text);
// Writes one LF and flushes standard output, a terminal or a file.
void ConsoleEndLine();
// Waits for a key, removes it and returns its code 0-255; no echo, no break check, standard output untouched.
uint8_t ConsoleReadKey();
// Returns at once: true when a key is waiting, removing nothing; the break key found here ends the program.
bool ConsoleKeyWaiting();

// The next pseudo-random value, 0 to 32767, by the rule below.
uint16_t RuntimeRandom();
// Floor of a double, as the runtime gives it.
double RuntimeFloor(double value);
// Ceiling of a double, as the runtime gives it.
double RuntimeCeil(double value);
// A double converted to a 32-bit integer by truncation toward zero.
int32_t RuntimeTrunc(double value);
// Copies `count` bytes from `source` to `target`; the ranges may overlap.
void RuntimeMove(void* target, const void* source, size_t count);
// Sets `count` bytes from `target` on to `value`.
void RuntimeFill(void* target, uint8_t value, size_t count);

// The program's entry: runs the demonstration; its result is the exit status.
uint8_t DemoMain();

// The runtime's pseudo-random rule, for both machines: a 32-bit state, 1 at
// start, stepped as state * 22695477 + 1 (mod 2^32); each value is bits 16
// to 30 of the new state.
constexpr uint32_t kRandomSeed = 1;
constexpr uint32_t NextRandomState(uint32_t state) { return state * 22695477u + 1u; }
constexpr uint16_t RandomValueOf(uint32_t state) { return static_cast<uint16_t>((state >> 16) & 0x7FFF); }

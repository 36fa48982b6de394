// The machine as the demonstration sees it: what a PC and its runtime give
// the program. The host build implements these over an emulated PC, the DOS
// build over the real one. Nothing in demo/, vga/, palette/ or draw/ reaches
// the machine any other way.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Port I/O: one byte in from, or out to, an I/O port.
uint8_t PortIn(uint16_t port);
void PortOut(uint16_t port, uint8_t value);

// Video BIOS: interrupt 10h with AX as given (AH function, AL its argument).
void VideoBiosCall(uint16_t ax);

// Stores `count` copies of `value` from segment:offset upwards.
void FarFill(uint16_t segment, uint16_t offset, uint8_t value, uint16_t count);

// Console. Clear blanks the text screen and homes the cursor. Write sends a
// text to standard output, each LF reaching the console as CR LF; on a
// character device it is shown before the call returns. EndLine writes one LF
// and flushes. ReadKey waits for a key, removes it and returns its code, with
// no echo and no break check. KeyWaiting returns at once, non-zero when a key
// is waiting, removing nothing; it is where the break key is noticed.
void ConsoleClear();
void ConsoleWrite(const char* text);
void ConsoleEndLine();
uint8_t ConsoleReadKey();
bool ConsoleKeyWaiting();

// Runtime services.
// Next pseudo-random value, 0 to 32767: state = state * 22695477 + 1 (mod
// 2^32), starting from 1, and the value is bits 16 to 30 of the new state.
uint16_t RuntimeRandom();
double RuntimeFloor(double value);
double RuntimeCeil(double value);
// Conversion to a 32-bit integer by truncation toward zero.
int32_t RuntimeTrunc(double value);
// Copies `count` bytes from `source` to `target`; the ranges may overlap.
void RuntimeMove(void* target, const void* source, size_t count);
// Sets `count` bytes from `target` on to `value`.
void RuntimeFill(void* target, uint8_t value, size_t count);

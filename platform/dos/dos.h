// What the DOS start-up and the platform files share: the console's set-up
// and flush, the exit, the two builds of the line drawing, and the C library
// and floating-point entry points that the compiler itself may call even in
// freestanding code.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace dos {

// The start-up loads ES with the screen's segment and everything that
// changes ES gives it back: the pixels are stored with no segment load.
constexpr uint16_t kScreenSegment = 0xA000;

// Asks DOS whether standard output is a character device (IOCTL 4400h):
// a device is written unbuffered, a file through the buffer.
void ConsoleStart();
// Writes out whatever the console buffer holds.
void ConsoleFlush();
// Ends the program through int 21h, AH = 4Ch, with `status` in AL.
[[noreturn]] void Exit(uint8_t status);

}  // namespace dos

// draw/line.cpp built with the x87's instructions and built for a PC without
// a coprocessor, where the compiler calls the helpers below and the
// rounding comes from the Integer* services. DrawLine runs one of them.
void X87DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
void IntegerDrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
double IntegerRuntimeFloor(double value);
double IntegerRuntimeCeil(double value);
int32_t IntegerRuntimeTrunc(double value);

extern "C" {

// 1 when the start-up found a coprocessor; DosStart clears it when the
// environment sets NO87.
extern uint8_t dos_coprocessor;

// Called by the start-up code once the stack and the BSS are set.
[[noreturn]] void DosStart();

void* memcpy(void* target, const void* source, size_t count);
void* memmove(void* target, const void* source, size_t count);
void* memset(void* target, int value, size_t count);

// The compiler's helpers for code built without the x87.
float __floatsisf(int32_t value);
double __floatsidf(int32_t value);
// Zero or more when a >= b, less when not or when either is a NaN.
int32_t __gesf2(float a, float b);
}

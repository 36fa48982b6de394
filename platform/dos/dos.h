// What the DOS start-up and the platform files share: the console's set-up
// and flush, the exit, and the C library entry points that the compiler
// itself may call even in freestanding code.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace dos {

// Asks DOS whether standard output is a character device (IOCTL 4400h):
// a device is written unbuffered, a file through the buffer.
void ConsoleStart();
// Writes out whatever the console buffer holds.
void ConsoleFlush();
// Ends the program through int 21h, AH = 4Ch, with `status` in AL.
[[noreturn]] void Exit(uint8_t status);

}  // namespace dos

extern "C" {

// Called by the start-up code once the stack, the BSS and the FPU are set.
[[noreturn]] void DosStart();

void* memcpy(void* target, const void* source, size_t count);
void* memmove(void* target, const void* source, size_t count);
void* memset(void* target, int value, size_t count);
}

// The emulated PC as a whole: power-on, and the way the machine ends a run
// early (the keys ran out, the break key), which the front that runs it
// decides how to carry out.
#pragma once

#include <stdint.h>

namespace pc {

// Statuses the machine ends a run with, beside the key codes 0 to 255.
constexpr int kEndNoMoreKeys = 66;  // the keys ran out before the demonstration did
constexpr int kEndBreak = 130;      // the break key, found by the key-waiting test

// Power-on: the adapter reset, text mode 03h set as the BIOS leaves it at boot
// (nothing shown, nothing cleared), the pseudo-random state back at 1.
void MachineReset();

// How the front ends the run: it must not return. `message` is null or one
// line saying why.
using EndHook = void (*)(int status, const char* message);
void MachineSetEnd(EndHook end);
// Ends the run through the front's hook.
[[noreturn]] void MachineEnd(int status, const char* message = nullptr);

void RuntimeReset();

}  // namespace pc

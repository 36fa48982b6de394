// The video BIOS of the emulated PC: int 10h.
#pragma once

#include <stdint.h>

namespace pc {

// Int 10h with AX as given. Function 00h sets mode 13h or 03h; other
// functions and modes are not used by the program and do nothing.
void BiosCall(uint16_t ax);

// Function 00h: sets `al`'s mode, 13h or 03h; bit 7 keeps the memory. With
// `notify` false (power-on) the mode-set hooks are not told.
void BiosSetMode(uint8_t al, bool notify);

// Told after each mode set made through int 10h, in the order added:
// whoever shows the monitor switches its picture here.
using ModeSetHook = void (*)(uint8_t mode, bool memory_cleared);
void BiosAddModeSetHook(ModeSetHook hook);
void BiosClearModeSetHooks();

}  // namespace pc

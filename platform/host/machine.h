// The emulated PC as a whole: power-on and the BIOS mode switch it boots in.
#pragma once

#include <stdint.h>

namespace host {

// Power-on: the adapter reset, text mode 03h set as the BIOS leaves it at boot
// (nothing shown, nothing cleared), the pseudo-random state back at 1.
void MachineReset();

// Int 10h function 00h: sets `al`'s mode, 13h or 03h; bit 7 keeps the memory.
// With `show` false the displays and the terminal are left alone.
void BiosSetMode(uint8_t al, bool show);

void RuntimeReset();

}  // namespace host

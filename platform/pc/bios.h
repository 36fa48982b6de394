// The video BIOS of the emulated PC: int 10h.
#pragma once

#include <stdint.h>

namespace pc {

// Int 10h with AX as given. Function 00h sets mode 13h or 03h, function 0Eh
// is the teletype; other functions and modes are not used and do nothing.
void BiosCall(uint16_t ax);

// Function 0Eh, the teletype, through which DOS writes the console: in text
// mode the character at the cursor, or CR, LF, BS, BEL (text_screen.h). In
// graphics mode the BIOS would draw the glyph; the program never asks it to,
// and nothing is drawn.
void BiosTeletype(uint8_t character);

// What DOS's console clear asks of the BIOS: function 06h scrolling the whole
// screen blank with attribute 07h, then function 02h homing the cursor.
void BiosClearScreen();

// Function 00h: sets `al`'s mode, 13h or 03h, with its DAC colours and CRTC
// timing; unless bit 7 keeps the memory, mode 13h clears the frame buffer
// and mode 03h blanks the text window. Mode 03h homes the cursor either way. With `notify`
// false (power-on) the mode-set hooks are not told.
void BiosSetMode(uint8_t al, bool notify);

// Told after each mode set made through int 10h, in the order added:
// whoever shows the monitor switches its picture here.
using ModeSetHook = void (*)(uint8_t mode, bool memory_cleared);
void BiosAddModeSetHook(ModeSetHook hook);
// While held, mode sets tell no hook (a run replayed unseen); let go, the
// hooks are told of the mode the adapter is in if it is another than they
// last heard of, as a mode set that kept the memory.
void BiosHoldModeSetHooks(bool held);
void BiosClearModeSetHooks();

}  // namespace pc

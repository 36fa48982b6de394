// The keyboard buffer of the emulated PC and where its keys come from: a key
// script, the terminal, a stream of bytes on standard input, or a display's
// own key events. Input is read only when a key is needed, so nothing is
// taken from a stream that the program never uses.
//
// The Pause key freezes the emulated clock, as the BIOS freezes a PC, until
// the next key, which is swallowed. A scripted key after `pause` ends it
// once the frames between the two have gone by in real time.
#pragma once

#include <stdint.h>

#include <vector>

#include "platform/host/keys.h"

namespace host {

// Keys pressed at the frames of a script; nothing else is read.
void KeyboardUseScript(std::vector<ScriptKey> keys);
// A terminal in raw mode: escape sequences decoded, a lone ESC told apart.
void KeyboardUseTerminal(int fd);
// Each byte of `fd` one key, pressed at frame 0.
void KeyboardUseStream(int fd);

// A key from a display's own events, pressed now; ignored with a script.
void KeyboardPush(DosKey key);
// A display whose own events give keys (the window) says so while they can
// come: when the other source has ended, the program then waits for them
// instead of ending.
void KeyboardSetDisplayKeys(bool on);

// A display that must keep working while the program waits for a key calls
// this: `hook` then runs at least every `period_ms` during such waits.
void KeyboardSetIdleHook(void (*hook)(), int period_ms);

// Non-zero when a code is waiting; removes nothing. `is_break` is set when
// that code is the break key (Ctrl+C, not the second half of a scan pair).
bool KeyboardWaiting(bool& is_break);
// Waits for the next code and removes it. Ends the program (status 66) when
// no key can come any more.
uint8_t KeyboardRead();

// True when the source can deliver nothing more and the buffer is empty.
bool KeyboardExhausted();

}  // namespace host

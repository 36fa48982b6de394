// The keyboard buffer of the emulated PC. Its keys come from a key script,
// or from the front that runs the machine (a terminal, a stream of bytes, a
// window, a web page), which pushes them in. Input is read only when a key
// is needed, so nothing is taken from a stream the program never uses.
//
// The Pause key freezes the emulated clock, as the BIOS freezes a PC, until
// the next key, which is swallowed. A scripted key after `pause` ends it
// once the frames between the two have gone by in real time.
#pragma once

#include <stdint.h>

#include <vector>

#include <stddef.h>
#include "platform/pc/dos_keys.h"

#include <vector>

#include "platform/pc/key_script.h"

namespace pc {

// What the front does for the keyboard. Any member may be null.
struct KeyboardFront {
  // Takes in the input that is ready (KeyboardPush, KeyboardEndInput); with
  // `block`, waits until a key has come or the input has ended.
  void (*take_input)(bool block);
  // Waits up to `timeout_ms` (-1: until something may have brought a key)
  // without reading the input.
  void (*wait)(int timeout_ms);
  // Handles the display's waiting events at once; may push keys.
  void (*pump)();
  // Whether a display can still give keys once the input has ended.
  bool (*display_keys)();
};

// The front, kept from run to run.
void KeyboardSetFront(const KeyboardFront& front);

// Keys pressed at the frames of a script; nothing else is read.
void KeyboardUseScript(std::vector<ScriptKey> keys);
// Keys from the front's input, filled as they are needed.
void KeyboardUseInput();

// A key from the front's input or a display, pressed now; ignored with a script.
void KeyboardPush(DosKey key);
// The front's input can deliver nothing more.
void KeyboardEndInput();
// Keys come so far (Pause and swallowed ones too): a wait ends when it moves.
uint64_t KeyboardArrivals();
// Codes read so far.
uint64_t KeyboardReads();

// Non-zero when a code is waiting; removes nothing. `is_break` is set when
// that code is the break key (Ctrl+C, not the second half of a scan pair).
bool KeyboardWaiting(bool& is_break);
// Waits for the next code and removes it. Ends the run (status 66) when no
// key can come any more.
uint8_t KeyboardRead();

// True when nothing more can come and the buffer is empty.
bool KeyboardExhausted();

}  // namespace pc

// The keyboard buffer of the emulated PC. Its keys come from a key script,
// or from the front that runs the machine (a terminal, a stream of bytes, a
// window, a web page), which pushes them in. Input is read only when a key
// is needed, so nothing is taken from a stream the program never uses.
//
// The Pause key freezes the emulated clock, as the BIOS freezes a PC, until
// the next key, which is swallowed. A scripted key after `pause` ends it
// once the frames between the two have gone by in real time.
//
// The keyboard keeps the run's keys, each with its frame: the keys of the
// script but its Pauses and the keys that ended them, and every key from the
// front at the frame the program took it. Pressed at those frames from
// power-on (KeyboardUseReplay), they give the same run again (run.h).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "platform/pc/dos_keys.h"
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
// The keys of a run again, each at its frame; a key from the front drops
// those still to come and the run goes on with the front's keys, and the
// front's input once the keys are used up when `input_after`.
void KeyboardUseReplay(std::vector<ScriptKey> keys, bool input_after);
// Unseen (a replay on its way to a frame), the keyboard reads no input and
// handles no display; a key wait with no key to come waits frame by frame.
void KeyboardSetUnseen(bool unseen);
// The run's keys so far, and those of a replay still to come.
const std::vector<ScriptKey>& KeyboardRunKeys();
// Whether the run reads the front's input (a terminal, a stream).
bool KeyboardReadsInput();

// A key from the front's input or a display, pressed now; with a script only
// a Pause, and the key that ends it, are taken.
void KeyboardPush(DosKey key);
// The front's input can deliver nothing more.
void KeyboardEndInput();
// A host key (a step) came: a paused wait returns, the pause held.
void KeyboardNoteHostKey();
// Waits while the clock is paused for the key that ends the pause, or a host
// key; returns at once when none can come.
void KeyboardWaitWhilePaused();
// Keys come so far (Pause, swallowed and host keys too): a wait ends when it moves.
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

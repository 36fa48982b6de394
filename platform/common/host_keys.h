// The host's keys: the keys that work the display rather than the emulated
// PC, for every front, in one table. The window's key map and the docs'
// key tables read it; a new key is a row here and its code in the front
// that acts on it.
#pragma once

#include <stddef.h>

namespace common {

// What a host key does.
enum class HostAction {
  kToggleFullScreen,
  kSaveFrame,
  kTogglePaletteView,
  kPause,          // the PC's own Pause key: the front hands it to the PC
  kMoveFocus,      // the page's focus, through its controls
  kCopySelection,  // the page's selected text to the clipboard
  kStepForward,    // while paused: the next frame
  kStepBack,       // while paused: the frame before
  kStageForward,   // while paused: the first frame of the next stage
  kStageBack,      // while paused: the first frame of this stage, or of the one before
  kBreak,          // the PC's own Ctrl+C, handed on: the host's break watch acts on it
  kLeaveFullScreen,
};

// Where a key applies, as bits.
constexpr unsigned kInWindow = 1;
constexpr unsigned kInPage = 2;
constexpr unsigned kInTerminal = 4;  // where the terminal reports the key

// Modifiers a key needs held, as bits; others may be held too.
constexpr unsigned kAlt = 1;
constexpr unsigned kCtrl = 2;
constexpr unsigned kShift = 4;

struct HostKey {
  unsigned modifiers;  // kAlt, kCtrl, kShift
  const char* key;     // the key's name as a browser's KeyboardEvent.key gives it ("Enter", "F5", "c")
  const char* also;    // another key that does the same, or null
  unsigned fronts;     // kInWindow, kInPage, kInTerminal
  bool while_paused;   // a host key only while the PC is paused; the program's key otherwise
  HostAction action;
  // What it does, for the README and the manual page: plain text, `code`
  // in backquotes.
  const char* help;
};

extern const HostKey kHostKeys[];
extern const size_t kHostKeyCount;

// The key as the docs write it: "Alt+Enter", "Ctrl+C", "Right or .".
const char* HostKeyLabel(const HostKey& key, char* buffer, size_t size);

// The first key of `front` that `key` (a KeyboardEvent.key name) with
// `modifiers` held is, the PC `paused` or not; null for none.
const HostKey* FindHostKey(unsigned front, const char* key, unsigned modifiers, bool paused = false);

}  // namespace common

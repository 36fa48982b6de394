// The window's key events as DOS keys: the same codes the terminal gives.
// Characters come as text events; this maps the keys that have no text of
// their own, and tells apart the two keys the host keeps for itself.
#pragma once

#include <SDL.h>

#include "platform/pc/dos_keys.h"

namespace host {

enum class WindowKeyAction {
  kNone,               // no key for the program (text comes as a text event)
  kKey,                // `key` goes to the keyboard buffer
  kToggleFullScreen,   // Alt+Enter
  kSaveFrame,          // Ctrl+F5
  kTogglePaletteView,  // F12
};

WindowKeyAction MapWindowKey(SDL_Keycode sym, uint16_t modifiers, pc::DosKey& key);

// The keys a text event gives: its printable ASCII characters. Returns their
// number, at most `capacity`.
int MapWindowText(const char* text, pc::DosKey* keys, int capacity);

}  // namespace host

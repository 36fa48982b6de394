// The window's key events as DOS keys: the same codes the terminal gives.
// Characters come as text events; this maps the keys that have no text of
// their own, and tells apart the keys the host keeps for itself (the host
// keys' table).
#pragma once

#include <SDL.h>

#include "platform/common/host_keys.h"
#include "platform/pc/dos_keys.h"

namespace host {

enum class WindowKeyAction {
  kNone,  // no key for the program (text comes as a text event)
  kKey,   // `key` goes to the keyboard buffer
  kHost,  // a host key of the window (common::kHostKeys): `host` does it
};

// The window's key event as the program's key or a host key, the PC
// `paused` or not (the step keys are the host's only while it is). Pause, a
// host key that the PC acts on, comes as the PC's key.
WindowKeyAction MapWindowKey(SDL_Keycode sym, uint16_t modifiers, pc::DosKey& key, common::HostAction& host,
                             bool paused = false);

// The keys a text event gives: its printable ASCII characters. Returns their
// number, at most `capacity`.
int MapWindowText(const char* text, pc::DosKey* keys, int capacity);

}  // namespace host

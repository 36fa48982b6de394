// Window key events to DOS key codes.
#include "platform/host/window_keys.h"

namespace host {

// Writes `key` only when it returns kKey. An unmodified letter, digit or space returns kNone here;
// its character comes from MapWindowText instead.
WindowKeyAction MapWindowKey(SDL_Keycode sym, uint16_t modifiers, DosKey& key) {
  const bool alt = (modifiers & KMOD_ALT) != 0;
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  // Both chords are tested before the general cases, which would otherwise turn Alt+Enter into 13
  // and Ctrl+F5 into scan code 63.
  if (alt && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER)) return WindowKeyAction::kToggleFullScreen;
  if (ctrl && sym == SDLK_F5) return WindowKeyAction::kSaveFrame;

  if (ctrl && sym >= SDLK_a && sym <= SDLK_z) {
    key = CharKey(static_cast<uint8_t>(sym - SDLK_a + 1));  // Ctrl+C is 3
    return WindowKeyAction::kKey;
  }
  if (sym >= SDLK_F1 && sym <= SDLK_F10) {
    // F1 gives 59 and F10 gives 68; F11 and F12 don't continue this run, so the switch handles
    // them.
    key = ScanKey(static_cast<uint8_t>(59 + (sym - SDLK_F1)));
    return WindowKeyAction::kKey;
  }
  uint8_t code = 0, scan = 0;
  switch (sym) {
    case SDLK_RETURN: case SDLK_KP_ENTER: code = 13; break;
    case SDLK_ESCAPE: code = 27; break;
    case SDLK_BACKSPACE: code = 8; break;
    case SDLK_TAB: if (shift) scan = 15; else code = 9; break;
    case SDLK_F11: scan = 133; break;
    case SDLK_F12: scan = 134; break;
    case SDLK_UP: scan = 72; break;
    case SDLK_DOWN: scan = 80; break;
    case SDLK_LEFT: scan = 75; break;
    case SDLK_RIGHT: scan = 77; break;
    case SDLK_HOME: scan = 71; break;
    case SDLK_END: scan = 79; break;
    case SDLK_PAGEUP: scan = 73; break;
    case SDLK_PAGEDOWN: scan = 81; break;
    case SDLK_INSERT: scan = 82; break;
    case SDLK_DELETE: scan = 83; break;
    case SDLK_PAUSE:
      key = PauseKey();
      return WindowKeyAction::kKey;
    default: return WindowKeyAction::kNone;
  }
  // Each case that gets here set exactly one of the two to a nonzero value, so a zero `code` means
  // a scan key.
  key = code ? CharKey(code) : ScanKey(scan);
  return WindowKeyAction::kKey;
}

int MapWindowText(const char* text, DosKey* keys, int capacity) {
  int count = 0;
  for (const char* c = text; *c && count < capacity; ++c) {
    const unsigned char byte = static_cast<unsigned char>(*c);
    // Bytes of a multibyte UTF-8 character are all above 7Eh, so "aé" yields one key.
    if (byte >= 0x20 && byte <= 0x7E) keys[count++] = CharKey(byte);
  }
  return count;
}

}  // namespace host

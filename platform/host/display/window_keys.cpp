// Window key events to DOS key codes.
#include "platform/host/display/window_keys.h"

#include <stdio.h>

#include "platform/pc/dos_keys.h"

namespace host {

namespace {

// The key's name as the host keys' table writes it (a browser's
// KeyboardEvent.key); null for a key no host key could be.
const char* HostKeyName(SDL_Keycode sym, bool shift, char (&buffer)[8]) {
  if (sym >= SDLK_F1 && sym <= SDLK_F12) {
    // The F keycodes run without gaps, so the difference gives the number: SDLK_F12 becomes "F12",
    // four bytes with its terminator, well within the buffer's eight.
    snprintf(buffer, sizeof buffer, "F%d", 1 + (sym - SDLK_F1));
    return buffer;
  }
  if (sym >= SDLK_a && sym <= SDLK_z) {
    // SDL's letter keycodes are the lower-case ASCII codes, Shift or not; a held Shift reaches the
    // table only through the modifier bits.
    buffer[0] = static_cast<char>(sym);
    buffer[1] = '\0';
    return buffer;
  }
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return "Enter";
    case SDLK_ESCAPE: return "Escape";
    case SDLK_TAB: return "Tab";
    case SDLK_PAUSE: return "Pause";
    case SDLK_RIGHT: return "ArrowRight";
    case SDLK_LEFT: return "ArrowLeft";
    // The keycode is that of the unshifted key, so Shift has to choose the character here.
    case SDLK_PERIOD: return shift ? ">" : ".";
    case SDLK_COMMA: return shift ? "<" : ",";
    default: return nullptr;
  }
}

}  // namespace

// The host keys' table is asked first, so a key it claims never reaches the DOS mappings below.
// `key` is written only when kKey is returned and `host` only with kHost; kNone leaves both as
// they were.
WindowKeyAction MapWindowKey(SDL_Keycode sym, uint16_t modifiers, pc::DosKey& key, common::HostAction& host,
                             bool paused) {
  const bool alt = (modifiers & KMOD_ALT) != 0;
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  char buffer[8];
  const char* name = HostKeyName(sym, shift, buffer);
  const unsigned held = (alt ? common::kAlt : 0) | (ctrl ? common::kCtrl : 0) | (shift ? common::kShift : 0);
  if (const common::HostKey* row = name ? common::FindHostKey(common::kInWindow, name, held, paused) : nullptr) {
    if (row->action == common::HostAction::kPause) {
      key = pc::PauseKey();
      return WindowKeyAction::kKey;
    }
    host = row->action;
    return WindowKeyAction::kHost;
  }

  // Letters run from 1 for Ctrl+A to 26 for Ctrl+Z. A letter without Ctrl falls through to kNone
  // and comes as text.
  if (ctrl && sym >= SDLK_a && sym <= SDLK_z) {
    key = pc::CharKey(static_cast<uint8_t>(sym - SDLK_a + 1));  // Ctrl+C is 3
    return WindowKeyAction::kKey;
  }
  // F11 has its own scan code in the switch; F12 has none there, so without a table row it gives
  // kNone.
  if (sym >= SDLK_F1 && sym <= SDLK_F10) {
    key = pc::ScanKey(pc::ScanOfFunctionKey(1 + (sym - SDLK_F1)));
    return WindowKeyAction::kKey;
  }
  // Each case sets just one of the two, and a `code` left at zero selects `scan` at the end.
  uint8_t code = 0, scan = 0;
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: code = 13; break;
    case SDLK_ESCAPE: code = 27; break;
    case SDLK_BACKSPACE: code = 8; break;
    case SDLK_TAB:
      if (shift)
        scan = pc::kScanShiftTab;
      else
        code = 9;
      break;
    case SDLK_F11: scan = pc::kScanF11; break;
    case SDLK_UP: scan = pc::kScanUp; break;
    case SDLK_DOWN: scan = pc::kScanDown; break;
    case SDLK_LEFT: scan = pc::kScanLeft; break;
    case SDLK_RIGHT: scan = pc::kScanRight; break;
    case SDLK_HOME: scan = pc::kScanHome; break;
    case SDLK_END: scan = pc::kScanEnd; break;
    case SDLK_PAGEUP: scan = pc::kScanPageUp; break;
    case SDLK_PAGEDOWN: scan = pc::kScanPageDown; break;
    case SDLK_INSERT: scan = pc::kScanInsert; break;
    case SDLK_DELETE: scan = pc::kScanDelete; break;
    default: return WindowKeyAction::kNone;
  }
  key = code ? pc::CharKey(code) : pc::ScanKey(scan);
  return WindowKeyAction::kKey;
}

// Works byte by byte: both bytes of a UTF-8 "é" (0xC3 0xA9) lie above 0x7E and are dropped.
// Characters beyond `capacity` are dropped too.
int MapWindowText(const char* text, pc::DosKey* keys, int capacity) {
  int count = 0;
  for (const char* c = text; *c && count < capacity; ++c) {
    const unsigned char byte = static_cast<unsigned char>(*c);
    if (byte >= 0x20 && byte <= 0x7E) keys[count++] = pc::CharKey(byte);
  }
  return count;
}

}  // namespace host

// The host's keys, for the window, the page and the terminal.
#include "platform/common/host_keys.h"

#include <stdio.h>
#include <string.h>

namespace common {

// In the order the docs list them, and the order they are matched in: a
// key held with more modifiers than a row names still is that row's.
const HostKey kHostKeys[] = {
    {kAlt, "Enter", kInWindow | kInPage, HostAction::kToggleFullScreen,
     "full screen on and off (in the window without a window manager, the window covers the screen; in the page "
     "Esc leaves it too and never reaches the PC)"},
    {kCtrl, "F5", kInWindow | kInPage, HostAction::kSaveFrame,
     "saves the frame, text screen or graphics, as `palette-demo-NNN.png` (001, 002, ...; an existing file is never "
     "overwritten), an indexed PNG like `--snapshot` makes: the window in the current folder, the page as a download "
     "where the browser lets the key through"},
    {0, "F12", kInWindow | kInPage, HostAction::kTogglePaletteView,
     "the palette view (the DAC's 256 entries, 16 to a row) beside the picture, with the frame's activity under it, "
     "on and off"},
    {0, "Pause", kInWindow | kInPage | kInTerminal, HostAction::kPause,
     "freezes the emulated PC, as a PC's Pause key does: the picture stands still, nothing counts, until the next "
     "key, which only ends the pause (in a terminal only where it reports every key)"},
    {kShift, "Tab", kInPage, HostAction::kMoveFocus,
     "moves the focus off the monitor to the page's controls (Tab goes through them to the monitor, where Tab is "
     "the PC's)"},
    {kCtrl, "c", kInPage, HostAction::kCopySelection,
     "copies the text screen's selected text (with nothing selected, Ctrl+C is the PC's code 3)"},
};

const size_t kHostKeyCount = sizeof kHostKeys / sizeof kHostKeys[0];

const char* HostKeyLabel(const HostKey& key, char* buffer, size_t size) {
  const char upper[2] = {key.key[0] >= 'a' && key.key[0] <= 'z' ? static_cast<char>(key.key[0] - 'a' + 'A') : '\0',
                         '\0'};
  snprintf(buffer, size, "%s%s%s%s", key.modifiers & kCtrl ? "Ctrl+" : "", key.modifiers & kAlt ? "Alt+" : "",
           key.modifiers & kShift ? "Shift+" : "", upper[0] && !key.key[1] ? upper : key.key);
  return buffer;
}

const HostKey* FindHostKey(unsigned front, const char* key, unsigned modifiers) {
  for (const HostKey& row : kHostKeys) {
    if ((row.fronts & front) && (row.modifiers & modifiers) == row.modifiers && strcmp(row.key, key) == 0) return &row;
  }
  return nullptr;
}

}  // namespace common

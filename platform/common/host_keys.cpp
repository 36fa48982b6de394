// The host's keys, for the window, the page and the terminal.
#include "platform/common/host_keys.h"

#include <stdio.h>
#include <string.h>

namespace common {

// In the order the docs list them, and the order they are matched in: a
// key held with more modifiers than a row names still is that row's.
const HostKey kHostKeys[] = {
    {kCtrl, "c", nullptr, kInWindow | kInPage | kInTerminal, false, HostAction::kBreak,
     "an ordinary key (code 3) where the program waits for a key; while the colours cycle, from the fan's first "
     "line on, the break key: it ends the program at the end of the frame it came in (status 130)"},
    {kAlt, "Enter", nullptr, kInWindow | kInPage, false, HostAction::kToggleFullScreen,
     "full screen on and off (in the window without a window manager, the window covers the screen; in the page "
     "Esc leaves it too and never reaches the PC)"},
    {0, "Escape", nullptr, kInPage, false, HostAction::kLeaveFullScreen,
     "in full screen: leaves it, and never reaches the PC"},
    {kCtrl, "F5", nullptr, kInWindow | kInPage, false, HostAction::kSaveFrame,
     "saves the frame, text screen or graphics, as `palette-demo-NNN.png` (001, 002, ...; an existing file is never "
     "overwritten), an indexed PNG like `--snapshot` makes: the window in the current folder, the page as a download "
     "where the browser lets the key through"},
    {0, "F12", nullptr, kInWindow | kInPage, false, HostAction::kTogglePaletteView,
     "the palette view (the DAC's 256 entries, 16 to a row) beside the picture, with the frame's activity under it, "
     "on and off"},
    {0, "Pause", nullptr, kInWindow | kInPage | kInTerminal, false, HostAction::kPause,
     "freezes the emulated PC, as a PC's Pause key does: the picture stands still, nothing counts, until the next "
     "key, which only ends the pause (in a terminal only where it reports every key); Pause and the keys that step "
     "are the host's, not the run's"},
    {kShift, "ArrowRight", ">", kInWindow, true, HostAction::kStageForward,
     "while paused: on to the first frame of the next stage (the activity view's: the fan, the cycling, the "
     "blackout, the noise, each fade, a text screen)"},
    {kShift, "ArrowLeft", "<", kInWindow, true, HostAction::kStageBack,
     "while paused: back to the first frame of this stage, or at it, of the stage before"},
    {0, "ArrowRight", ".", kInWindow, true, HostAction::kStepForward,
     "while paused: one frame on, the pause held (the frame a `--speed=max` run with the same keys shows, byte for "
     "byte)"},
    {0, "ArrowLeft", ",", kInWindow, true, HostAction::kStepBack,
     "while paused: one frame back: the run is run again from power-on to it, unseen, and the keys of the run stay: "
     "a key that reaches the program after going back takes the run over from there"},
    {kShift, "Tab", nullptr, kInPage, false, HostAction::kMoveFocus,
     "moves the focus off the monitor to the page's controls (Tab goes through them to the monitor, where Tab is "
     "the PC's)"},
    {kCtrl, "c", nullptr, kInPage, false, HostAction::kCopySelection,
     "copies the text screen's selected text (with nothing selected, Ctrl+C is the PC's code 3)"},
};

const size_t kHostKeyCount = sizeof kHostKeys / sizeof kHostKeys[0];

namespace {

// A key's name as the docs write it: "C" for "c", "Right" for "ArrowRight",
// "Esc" for "Escape".
const char* Shown(const char* key, char (&upper)[2]) {
  if (strncmp(key, "Arrow", 5) == 0) return key + 5;
  if (strcmp(key, "Escape") == 0) return "Esc";
  upper[0] = key[0] >= 'a' && key[0] <= 'z' ? static_cast<char>(key[0] - 'a' + 'A') : '\0';
  upper[1] = '\0';
  return upper[0] && !key[1] ? upper : key;
}

}  // namespace

const char* HostKeyLabel(const HostKey& key, char* buffer, size_t size) {
  char upper[2], also_upper[2];
  const char* modifiers[] = {key.modifiers & kCtrl ? "Ctrl+" : "", key.modifiers & kAlt ? "Alt+" : "",
                             key.modifiers & kShift ? "Shift+" : ""};
  // The other key as it is typed: "Shift+Right or >".
  if (key.also) {
    snprintf(buffer, size, "%s%s%s%s or %s", modifiers[0], modifiers[1], modifiers[2], Shown(key.key, upper),
             Shown(key.also, also_upper));
  } else {
    snprintf(buffer, size, "%s%s%s%s", modifiers[0], modifiers[1], modifiers[2], Shown(key.key, upper));
  }
  return buffer;
}

const HostKey* FindHostKey(unsigned front, const char* key, unsigned modifiers, bool paused) {
  for (const HostKey& row : kHostKeys) {
    if (!(row.fronts & front) || (row.modifiers & modifiers) != row.modifiers || (row.while_paused && !paused)) continue;
    // The row that says what the host makes of the PC's own Ctrl+C: the key
    // itself goes to the PC.
    if (row.action == HostAction::kBreak) continue;
    if (strcmp(row.key, key) == 0 || (row.also && strcmp(row.also, key) == 0)) return &row;
  }
  return nullptr;
}

}  // namespace common

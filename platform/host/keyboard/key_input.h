// Where the host program's keys come from besides a key script: the terminal
// (raw mode, escape sequences decoded, a lone ESC told apart by a short
// wait) or a stream of bytes on standard input, each byte one key. Both wait
// without spinning, watching the signals, and keep a display's events
// handled while they wait.
#pragma once

#include <string>

namespace host {

// Sets the keyboard's front: the input and the waits. Call once, before
// the keyboard is used.
void KeyInputStart();

// A terminal in raw mode on `fd`.
void KeyInputUseTerminal(int fd);
// Each byte of `fd` one key, pressed at frame 0.
void KeyInputUseStream(int fd);

// The terminal the keys are read from, or -1 when they come from elsewhere.
int KeyInputTerminalFd();
// Bytes someone else read from that terminal (a display talking to it) that
// were not meant for them: they are read before anything more.
void KeyInputUnread(const std::string& bytes);

// The terminal's own sequences are never keys; `hook` gets each short OSC
// that comes from it (a late answer to a query).
void KeyInputSetAnswerHook(void (*hook)(const std::string& answer));

// A display that must keep working while the program waits for a key calls
// this: `hook` then runs at least every `period_ms` during such waits, and
// at once whenever `wake_fd` (the display's connection, or -1) is readable.
void KeyInputSetIdleHook(void (*hook)(), int period_ms, int wake_fd = -1);
// A display whose own events give keys (the window) says so while they can
// come: when the other source has ended, the program then waits for them
// instead of ending.
void KeyInputSetDisplayKeys(bool on);

}  // namespace host

// The terminal on standard input: raw mode for key reading, and the way back
// to the modes it was found in.
#pragma once

#include <termios.h>

namespace host {

// tcsetattr, again when a signal interrupts it; true when it took.
// Async-signal-safe.
bool TtySetModes(int fd, int when, const termios& modes);

// Saves the terminal's modes and puts it into raw mode without echo: keys one
// byte at a time, Ctrl+C a key, output processing (LF to CR LF) kept.
bool TtyEnterRaw(int fd);
// Puts back the modes saved by TtyEnterRaw; nothing if it was not called.
void TtyRestore();
// The same from a signal handler, keeping raw mode ready for TtyResume.
void TtyGiveBack();
// Raw mode again after a stop.
void TtyResume();

}  // namespace host

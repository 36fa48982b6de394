// Standard output of the host program, which the emulated PC's console
// writes to, and the terminal when standard output is one. On a terminal
// every write is flushed at once and the terminal's own output processing
// turns LF into CR LF; into a file or pipe the text is buffered, flushed at
// each end of line and at exit, with plain LF.
#pragma once

#include <stddef.h>

namespace host {

// Looks at standard output once, at start-up, and becomes the output of the
// emulated PC's console.
void StdoutStart();
// Whether standard output is a terminal.
bool StdoutIsTerminal();
// The console's last text did not end its line (a prompt).
bool StdoutMidLine();
// Blanks the terminal and homes its cursor; nothing when it is not one.
void StdoutClearScreen();
// Writes whatever is buffered for standard output.
void StdoutFlush();
// Sends a display's bytes to the terminal after what is buffered, so that
// text and pictures arrive in the order they were made.
void StdoutWriteTerminal(const char* data, size_t size);

}  // namespace host

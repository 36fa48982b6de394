// The console of the emulated PC: standard output, and the terminal when
// standard output is one.
#pragma once

#include <stddef.h>

namespace host {

// Looks at standard output once, at start-up.
void ConsoleStart();
// Whether standard output is a terminal.
bool ConsoleIsTerminal();
// Blanks the terminal and homes its cursor; nothing when it is not one.
void ConsoleClearScreen();
// Writes whatever is buffered for standard output.
void ConsoleFlush();
// Sends a display's bytes to the terminal after what is buffered, so that
// text and pictures arrive in the order they were made.
void ConsoleWriteTerminal(const char* data, size_t size);

}  // namespace host

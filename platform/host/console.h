// The console of the emulated PC: standard output, and the terminal when
// standard output is one.
#pragma once

namespace host {

// Looks at standard output once, at start-up.
void ConsoleStart();
// Whether standard output is a terminal.
bool ConsoleIsTerminal();
// Blanks the terminal and homes its cursor; nothing when it is not one.
void ConsoleClearScreen();
// Writes whatever is buffered for standard output.
void ConsoleFlush();

}  // namespace host

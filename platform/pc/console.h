// The console of the emulated PC: the DOS console operations of platform.h
// over the keyboard buffer and the BIOS teletype, with the text going as
// well to whatever the front sets as the console's output (standard output,
// a page).
#pragma once

namespace pc {

struct ConsoleOutput {
  // Blanks the text screen and homes its cursor.
  void (*clear)();
  // Writes a text, LF its only line end.
  void (*write)(const char* text);
  // Writes one LF and flushes.
  void (*end_line)();
};

// The front's output, kept from run to run; without one, text reaches only
// the text screen.
void ConsoleSetOutput(const ConsoleOutput& output);
// While held, text reaches only the text screen (a run replayed, or frames
// run again that the output has had already).
void ConsoleHoldOutput(bool held);

}  // namespace pc

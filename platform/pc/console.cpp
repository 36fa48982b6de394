// The console operations of the emulated PC. The break key is noticed where
// DOS notices it, in the key-waiting test.
#include "platform/pc/console.h"

#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/platform.h"

namespace pc {

namespace {

ConsoleOutput g_output = {};

}  // namespace

void ConsoleSetOutput(const ConsoleOutput& output) { g_output = output; }

}  // namespace pc

void ConsoleClear() {
  if (pc::g_output.clear) pc::g_output.clear();
}

void ConsoleWrite(const char* text) {
  if (pc::g_output.write) pc::g_output.write(text);
}

void ConsoleEndLine() {
  if (pc::g_output.end_line) pc::g_output.end_line();
}

uint8_t ConsoleReadKey() { return pc::KeyboardRead(); }

bool ConsoleKeyWaiting() {
  bool is_break = false;
  if (pc::KeyboardWaiting(is_break)) {
    if (is_break) pc::MachineEnd(pc::kEndBreak);
    return true;
  }
  if (pc::KeyboardExhausted()) pc::MachineEnd(pc::kEndNoMoreKeys, "the keys ran out while the colours cycled");
  return false;
}

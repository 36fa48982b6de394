// The console operations of the emulated PC. Every text reaches the text
// screen through the BIOS teletype, each LF as CR LF as DOS sends it, and
// goes to the front's output as it is. The break key is noticed where DOS
// notices it, in the key-waiting test.
#include "platform/pc/console.h"

#include "platform/pc/bios.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/platform.h"

namespace pc {

namespace {

ConsoleOutput g_output = {};
bool g_output_held = false;

void Teletype(const char* text) {
  for (; *text != '\0'; ++text) {
    if (*text == '\n') BiosTeletype('\r');
    BiosTeletype(static_cast<uint8_t>(*text));
  }
}

}  // namespace

void ConsoleSetOutput(const ConsoleOutput& output) { g_output = output; }

void ConsoleHoldOutput(bool held) { g_output_held = held; }

}  // namespace pc

void ConsoleClear() {
  pc::BiosClearScreen();
  if (pc::g_output.clear && !pc::g_output_held) pc::g_output.clear();
}

void ConsoleWrite(const char* text) {
  pc::Teletype(text);
  if (pc::g_output.write && !pc::g_output_held) pc::g_output.write(text);
}

void ConsoleEndLine() {
  pc::Teletype("\n");
  if (pc::g_output.end_line && !pc::g_output_held) pc::g_output.end_line();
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

// The C++ side of start-up and exit: NO87 in the environment turns the
// coprocessor's use off, as DOS programs have long let it; the console is
// set up, the demo runs, anything still buffered is written, and its result
// goes back to DOS.
#include "platform/dos/dos.h"
#include "platform/platform.h"

uint8_t dos_coprocessor;

namespace {

// The environment's strings, NAME=VALUE each ending in a NUL and the last
// in two, fill the segment whose number the PSP holds at offset 2Ch.
constexpr uint16_t kMostEnvironmentBytes = 0x8000;

uint16_t EnvironmentSegment() {
  uint16_t segment;
  asm volatile("movw 0x2C, %w0" : "=r"(segment));
  return segment;
}

uint8_t EnvironmentByte(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%w2), %0" : "=q"(value) : "r"(segment), "bSD"(offset));
  return value;
}

// True when the environment gives `name` a value that is not empty.
bool EnvironmentSets(const char* name) {
  const uint16_t segment = EnvironmentSegment();
  uint16_t offset = 0;
  while (offset < kMostEnvironmentBytes && EnvironmentByte(segment, offset) != 0) {
    uint16_t i = 0;
    while (name[i] != '\0' && EnvironmentByte(segment, static_cast<uint16_t>(offset + i)) == name[i]) ++i;
    if (name[i] == '\0' && EnvironmentByte(segment, static_cast<uint16_t>(offset + i)) == '=' &&
        EnvironmentByte(segment, static_cast<uint16_t>(offset + i + 1)) != 0) {
      return true;
    }
    while (offset < kMostEnvironmentBytes && EnvironmentByte(segment, offset) != 0) ++offset;
    ++offset;
  }
  return false;
}

}  // namespace

namespace dos {

void Exit(uint8_t status) {
  const uint16_t ax = static_cast<uint16_t>(0x4C00 | status);
  asm volatile("int $0x21" : : "a"(ax));
  __builtin_unreachable();
}

}  // namespace dos

void DosStart() {
  asm volatile("movw %w0, %%es" : : "r"(dos::kScreenSegment));
  if (EnvironmentSets("NO87")) dos_coprocessor = 0;
  dos::ConsoleStart();
  const uint8_t status = DemoMain();
  dos::ConsoleFlush();
  dos::Exit(status);
}

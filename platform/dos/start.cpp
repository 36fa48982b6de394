// The C++ side of start-up and exit: the console is set up, the demo runs,
// anything still buffered is written, and its result goes back to DOS.
#include "platform/dos/dos.h"
#include "platform/platform.h"

namespace dos {

void Exit(uint8_t status) {
  const uint16_t ax = static_cast<uint16_t>(0x4C00 | status);
  asm volatile("int $0x21" : : "a"(ax));
  __builtin_unreachable();
}

}  // namespace dos

void DosStart() {
  dos::ConsoleStart();
  const uint8_t status = DemoMain();
  dos::ConsoleFlush();
  dos::Exit(status);
}

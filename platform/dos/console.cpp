// The console over DOS and the video BIOS: text goes out through handle 1
// with every LF sent as CR LF, straight through when standard output is a
// device and through a buffer when it is a file; keys come from direct
// console input (AH = 07h) and the input status (AH = 0Bh).
#include "platform/dos/dos.h"
#include "platform/platform.h"

namespace {

constexpr uint16_t kBufferBytes = 128;

char g_buffer[kBufferBytes];
uint16_t g_used;
bool g_file;

void WriteHandle1(const char* data, uint16_t count) {
  // int 21h, AH = 40h. A short write (a full disk) is not reported: the
  // demo's console cannot fail.
  uint16_t ax = 0x4000;
  asm volatile("int $0x21"
               : "+a"(ax)
               : "b"(static_cast<uint16_t>(1)), "c"(count),
                 "d"(static_cast<uint16_t>(reinterpret_cast<uintptr_t>(data)))
               : "cc", "memory");
}

uint8_t BiosDataByte(uint16_t offset) {
  uint8_t value;
  asm volatile("pushw %%es\n\tpushw %w2\n\tpopw %%es\n\tmovb %%es:(%%bx), %0\n\tpopw %%es"
               : "=q"(value)
               : "b"(offset), "r"(static_cast<uint16_t>(0x0040)));
  return value;
}

void Put(char c) {
  if (g_used == kBufferBytes) dos::ConsoleFlush();
  g_buffer[g_used++] = c;
}

void PutText(const char* text) {
  for (; *text != '\0'; ++text) {
    if (*text == '\n') Put('\r');
    Put(*text);
  }
}

}  // namespace

namespace dos {

void ConsoleStart() {
  // IOCTL 4400h returns the device information in DX; bit 7 marks a
  // character device. Should the call fail, the output is treated as one.
  uint16_t ax = 0x4400;
  uint16_t dx = 0;
  uint8_t failed;
  asm volatile("int $0x21\n\tsetc %2" : "+a"(ax), "+d"(dx), "=qm"(failed) : "b"(static_cast<uint16_t>(1)) : "cc");
  g_file = !failed && !(dx & 0x80);
}

void ConsoleFlush() {
  if (g_used == 0) return;
  WriteHandle1(g_buffer, g_used);
  g_used = 0;
}

}  // namespace dos

void ConsoleClear() {
  // The text screen's size and page as the BIOS keeps them: columns at
  // 0040:004Ah, the last row at 0040:0084h, the shown page at 0040:0062h.
  const uint8_t columns = BiosDataByte(0x4A);
  const uint8_t last_row = BiosDataByte(0x84);
  const uint8_t page = BiosDataByte(0x62);
  // Scroll the whole window up (AL = 0 blanks it) with grey on black, then
  // the cursor to row 0, column 0 of the shown page.
  uint16_t ax = 0x0600;
  uint16_t bx = 0x0700;
  uint16_t cx = 0x0000;
  uint16_t dx = static_cast<uint16_t>(last_row << 8 | static_cast<uint8_t>(columns - 1));
  asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
               : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx)
               :
               : "esi", "edi", "cc", "memory");
  ax = 0x0200;
  bx = static_cast<uint16_t>(page << 8);
  dx = 0x0000;
  asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
               : "+a"(ax), "+b"(bx), "+d"(dx)
               :
               : "ecx", "esi", "edi", "cc", "memory");
}

void ConsoleWrite(const char* text) {
  PutText(text);
  if (!g_file) dos::ConsoleFlush();
}

void ConsoleEndLine() {
  PutText("\n");
  dos::ConsoleFlush();
}

uint8_t ConsoleReadKey() {
  uint16_t ax = 0x0700;
  asm volatile("int $0x21" : "+a"(ax) : : "cc", "memory");
  return static_cast<uint8_t>(ax);
}

bool ConsoleKeyWaiting() {
  // DOS checks for Ctrl+C and Ctrl+Break here; its default handler ends
  // the program.
  uint16_t ax = 0x0B00;
  asm volatile("int $0x21" : "+a"(ax) : : "cc", "memory");
  return static_cast<uint8_t>(ax) != 0;
}

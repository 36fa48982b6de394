// The console operations over standard output and the keyboard buffer. On a
// terminal every write is flushed at once and the terminal's own output
// processing turns LF into CR LF; into a file or pipe the text is buffered,
// flushed at each end of line and at exit, with plain LF.
#include "platform/host/console.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "platform/host/keyboard.h"
#include "platform/host/session.h"
#include "platform/platform.h"

namespace host {

namespace {

bool g_terminal = false;
std::string g_pending;

void WriteOut(const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(STDOUT_FILENO, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    g_pending.clear();
    // Whoever read our output has gone: end quietly, as a pipeline expects.
    if (n < 0 && errno == EPIPE) HostExit(kExitBrokenPipe);
    const std::string message = std::string("cannot write to standard output: ") + strerror(errno);
    HostExit(kExitIoError, message.c_str());
  }
}

}  // namespace

void ConsoleStart() { g_terminal = isatty(STDOUT_FILENO) == 1; }

bool ConsoleIsTerminal() { return g_terminal; }

void ConsoleFlush() {
  if (g_pending.empty()) return;
  std::string out;
  out.swap(g_pending);
  WriteOut(out.data(), out.size());
}

void ConsoleWriteTerminal(const char* data, size_t size) {
  ConsoleFlush();
  WriteOut(data, size);
}

void ConsoleClearScreen() {
  if (!g_terminal) return;
  ConsoleFlush();
  static const char kClear[] = "\033[H\033[2J";
  WriteOut(kClear, sizeof kClear - 1);
}

}  // namespace host

void ConsoleClear() { host::ConsoleClearScreen(); }

void ConsoleWrite(const char* text) {
  host::g_pending += text;
  if (host::g_terminal) host::ConsoleFlush();
}

void ConsoleEndLine() {
  host::g_pending += '\n';
  host::ConsoleFlush();
}

uint8_t ConsoleReadKey() { return host::KeyboardRead(); }

bool ConsoleKeyWaiting() {
  bool is_break = false;
  if (host::KeyboardWaiting(is_break)) {
    if (is_break) host::HostExit(host::kExitBreak);
    return true;
  }
  if (host::KeyboardExhausted()) host::HostExit(host::kExitNoMoreKeys, "the keys ran out while the colours cycled");
  return false;
}

// Standard output: buffered into a file or pipe, shown at once on a
// terminal. A write that fails ends the program: quietly when the reader has
// gone (141), as a hang-up when the terminal has (129), else with a message
// (74).
#include "platform/host/process/stdout.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "platform/host/process/exit.h"
#include "platform/pc/console.h"

namespace host {

namespace {

bool g_terminal = false;
std::string g_pending;
bool g_mid_line = false;  // the last text written did not end its line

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
    // The terminal hung up under us (the pane or the connection gone).
    if (n < 0 && errno == EIO && g_terminal && HostHangUp()) return;
    const std::string message = std::string("cannot write to standard output: ") + strerror(errno);
    HostExit(kExitIoError, message.c_str());
  }
}

}  // namespace

bool StdoutIsTerminal() { return g_terminal; }

bool StdoutMidLine() { return g_mid_line; }

void StdoutFlush() {
  if (g_pending.empty()) return;
  std::string out;
  out.swap(g_pending);
  WriteOut(out.data(), out.size());
}

void StdoutWriteTerminal(const char* data, size_t size) {
  StdoutFlush();
  WriteOut(data, size);
}

void StdoutClearScreen() {
  if (!g_terminal) return;
  g_mid_line = false;
  StdoutFlush();
  static const char kClear[] = "\033[H\033[2J";
  WriteOut(kClear, sizeof kClear - 1);
}

namespace {

void Write(const char* text) {
  g_pending += text;
  if (*text) g_mid_line = text[strlen(text) - 1] != '\n';
  if (g_terminal) StdoutFlush();
}

void EndLine() {
  g_pending += '\n';
  g_mid_line = false;
  StdoutFlush();
}

}  // namespace

void StdoutStart() {
  g_terminal = isatty(STDOUT_FILENO) == 1;
  pc::ConsoleSetOutput({StdoutClearScreen, Write, EndLine});
}

}  // namespace host

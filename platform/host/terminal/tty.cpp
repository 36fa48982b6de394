// Raw mode on the controlling terminal, and its undoing.
#include "platform/host/terminal/tty.h"

#include <errno.h>
#include <termios.h>
#include <unistd.h>

namespace host {

namespace {

// Holds the terminal's modes as found and the raw ones made from them, so that switching between
// them takes one tcsetattr. TtyEnterRaw must succeed first: until then `g_fd` is -1, and
// restoring, giving back and resuming do nothing.
termios g_saved;
termios g_raw;
volatile int g_fd = -1;

}  // namespace

bool TtySetModes(int fd, int when, const termios& modes) {
  int result;
  do {
    result = tcsetattr(fd, when, &modes);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

bool TtyEnterRaw(int fd) {
  if (tcgetattr(fd, &g_saved) != 0) return false;
  termios& raw = g_raw;
  raw = g_saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag |= CS8;
  // A read waits for one byte, with no timer.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (!TtySetModes(fd, TCSANOW, raw)) return false;
  g_fd = fd;
  return true;
}

void TtyRestore() {
  if (g_fd < 0) return;
  TtySetModes(g_fd, TCSADRAIN, g_saved);
  // A second restore then does nothing.
  g_fd = -1;
}

void TtyGiveBack() {
  if (g_fd >= 0) TtySetModes(g_fd, TCSANOW, g_saved);
}

void TtyResume() {
  if (g_fd >= 0) TtySetModes(g_fd, TCSANOW, g_raw);
}

}  // namespace host

// The terminal display: the picture as 24-bit (or 256-colour) half blocks on
// the terminal's alternate screen while mode 13h is set, the cursor hidden.
// Text mode, and every way out, bring the main screen and the cursor back.
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/pc/adapter.h"
#include "platform/host/process/stdout.h"
#include "platform/host/display/display.h"
#include "platform/pc/keyboard.h"
#include "platform/host/process/exit.h"
#include "platform/host/display/terminal_painter.h"
#include "platform/host/terminal/key_input.h"

namespace host {

namespace {

const char kEnter[] = "\033[?1049h\033[?25l";    // alternate screen, cursor hidden
const char kLeave[] = "\033[0m\033[?25h\033[?1049l";  // colours reset, cursor shown, main screen
constexpr int kIdlePeriodMs = 100;                  // how soon a resize is seen in a key wait

struct TerminalState {
  bool shown = false;  // on the alternate screen
  TerminalColours colours = TerminalColours::kTrueColour;
  TerminalPainter painter;
  std::string out;
  uint32_t dac_generation = 0, vram_generation = 0;
  uint8_t pel_mask = 0;
  bool dirty = true;
};

TerminalState g_terminal;
volatile sig_atomic_t g_resized = 0;
// What the signal handlers look at: on the alternate screen, OPOST off.
volatile sig_atomic_t g_on_alternate = 0;
volatile sig_atomic_t g_output_processing_off = 0;

void OnResize(int) { g_resized = 1; }

// A frame holds no line ends, and the terminal's output processing would
// look at each of its bytes: that is a third of the cost of showing it. It
// is off while the picture is shown, and back before any text.
// Async-signal-safe, for the handlers too.
bool SetModes(const termios& modes) {
  int result;
  do {
    result = tcsetattr(STDOUT_FILENO, TCSADRAIN, &modes);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

void SetOutputProcessing(bool on) {
  termios modes;
  if (tcgetattr(STDOUT_FILENO, &modes) != 0) return;
  if (!on && (modes.c_oflag & OPOST)) {
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    g_output_processing_off = SetModes(modes);
  } else if (on && g_output_processing_off) {
    modes.c_oflag |= OPOST;
    if (SetModes(modes)) g_output_processing_off = 0;
  }
}

void WriteRaw(const char* data, size_t size) { (void)!write(STDOUT_FILENO, data, size); }

// A stop or a fatal signal: the main screen, the cursor and output
// processing back, from the handler.
void GiveBack() {
  if (!g_on_alternate) return;
  WriteRaw(kLeave, sizeof kLeave - 1);
  SetOutputProcessing(true);
}

// Continued after a stop: the picture again, drawn afresh at the next frame.
void TakeAgain() {
  if (!g_on_alternate) return;
  WriteRaw(kEnter, sizeof kEnter - 1);
  SetOutputProcessing(false);
  g_resized = 1;
}

void Write(const char* data, size_t size) { StdoutWriteTerminal(data, size); }

void TakeSize() {
  g_resized = 0;
  winsize size;
  memset(&size, 0, sizeof size);
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    size.ws_col = 80;
    size.ws_row = 24;
  }
  g_terminal.painter.SetSize(size.ws_col, size.ws_row, g_terminal.colours);
  g_terminal.dirty = true;
}

// Sends the frame if anything changed; returns the bytes sent.
size_t Paint() {
  TerminalState& t = g_terminal;
  if (g_resized) TakeSize();
  if (!t.dirty && t.dac_generation == pc::g_adapter.dac_generation && t.vram_generation == pc::g_adapter.vram_generation &&
      t.pel_mask == pc::g_adapter.pel_mask) {
    return 0;
  }
  t.dirty = false;
  t.dac_generation = pc::g_adapter.dac_generation;
  t.vram_generation = pc::g_adapter.vram_generation;
  t.pel_mask = pc::g_adapter.pel_mask;
  t.out.clear();
  t.painter.Paint(pc::g_adapter.vram, pc::g_adapter.dac, pc::g_adapter.pel_mask, t.out);
  if (!t.out.empty()) Write(t.out.data(), t.out.size());
  return t.out.size();
}

bool Available() { return isatty(STDOUT_FILENO) == 1; }

bool Open(std::string& error) {
  if (!Available()) {
    error = "--display=terminal: standard output is not a terminal";
    return false;
  }
  const char* colour_term = getenv("COLORTERM");
  const bool true_colour = colour_term && (strcmp(colour_term, "truecolor") == 0 || strcmp(colour_term, "24bit") == 0);
  g_terminal.colours = true_colour ? TerminalColours::kTrueColour : TerminalColours::kCube256;
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = OnResize;
  sigemptyset(&action.sa_mask);
  sigaction(SIGWINCH, &action, nullptr);
  HostAtSignal(GiveBack, TakeAgain);
  return true;
}

void Idle() {
  if (g_terminal.shown && g_resized) Paint();
}

void ModeChanged(uint8_t mode) {
  TerminalState& t = g_terminal;
  if (mode == 0x13 && !t.shown) {
    // Marked first: a stop between the two must give the main screen back.
    g_on_alternate = 1;
    Write(kEnter, sizeof kEnter - 1);
    SetOutputProcessing(false);
    t.shown = true;
    TakeSize();
    KeyInputSetIdleHook(Idle, kIdlePeriodMs);
  } else if (mode != 0x13 && t.shown) {
    g_on_alternate = 0;
    Write(kLeave, sizeof kLeave - 1);
    SetOutputProcessing(true);
    t.shown = false;
    KeyInputSetIdleHook(nullptr, -1);
  }
}

void FrameEnded(int64_t frame) {
  if (!g_terminal.shown || !DisplayFrameWanted(frame)) return;
  const size_t bytes = Paint();
  if (bytes > 0) DisplayFrameShown(frame, bytes);
}

void Close() {
  if (!g_terminal.shown) return;
  g_terminal.shown = false;
  // The way out may be a failed write: no second attempt at reporting it.
  GiveBack();
  g_on_alternate = 0;
}

}  // namespace

const Display kTerminalDisplay = {"terminal", Available, Open, ModeChanged, FrameEnded, Close};

}  // namespace host

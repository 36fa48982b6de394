// The terminal display: the picture as half blocks on the terminal's
// alternate screen while mode 13h is set, the cursor hidden. Where the
// terminal lets a program set its palette and read it back, that palette is
// the DAC; elsewhere the cells get 24-bit colours or the 256-colour cube's.
// Text mode, and every way out, bring the main screen, the cursor and the
// terminal's palette back.
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/host/display/display.h"
#include "platform/host/display/terminal_painter.h"
#include "platform/host/keyboard/key_input.h"
#include "platform/host/process/exit.h"
#include "platform/host/process/stdout.h"
#include "platform/host/terminal/palette_query.h"
#include "platform/host/terminal/tty.h"
#include "platform/pc/adapter.h"

namespace host {

namespace {

const char kEnter[] = "\033[?1049h\033[?25l";         // alternate screen, cursor hidden
const char kLeave[] = "\033[0m\033[?25h\033[?1049l";  // colours reset, cursor shown, main screen
constexpr int kIdlePeriodMs = 100;                    // how soon a resize is seen in a key wait
// How long the terminal may take to answer each round of the palette query:
// a terminal that never answers costs this once, at start.
constexpr int kAnswerWaitMs = 300;

struct TerminalState {
  bool shown = false;           // on the alternate screen
  std::string choice = "auto";  // --terminal-colours
  bool unanswered = false;      // palette mode chosen, but the terminal did not answer for it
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
// What gives the terminal's palette back, made before the palette (or the
// query's probe) is first set, and whether it has been set since it was
// given back. Two buffers, so that a handler always finds a whole one while
// late answers change the other.
char g_restore[2][8192];
size_t g_restore_size[2] = {};
volatile sig_atomic_t g_restore_at = 0;
volatile sig_atomic_t g_palette_taken = 0;
// The terminal opened for the answers alone, and its modes to put back.
volatile sig_atomic_t g_answer_fd = -1;
termios g_answer_modes;
// The query, for answers that come after its waits.
PaletteQuery g_query;

void SetRestore(const std::string& bytes) {
  const int next = 1 - g_restore_at;
  g_restore_size[next] = bytes.size() < sizeof g_restore[next] ? bytes.size() : 0;
  memcpy(g_restore[next], bytes.data(), g_restore_size[next]);
  g_restore_at = next;
}

void WriteRestore(void (*write)(const char*, size_t)) {
  const int at = g_restore_at;
  write(g_restore[at], g_restore_size[at]);
}

void OnResize(int) { g_resized = 1; }

// The frames' writer: a thread that sends one painted frame at a time to
// the terminal with blocking writes (the descriptor is the shell's too, and
// stays blocking), so that a slow link holds up that thread and never the
// emulated PC, which keeps the VGA's time. While a frame is on its way the
// frames that end are not painted: the painter keeps what the terminal was
// last sent, and the first frame painted once the link is free brings the
// terminal from there, whole. Whatever else is written to the terminal
// waits for the frame on its way, so that no sequence is cut by another.
struct FrameWriter {
  std::mutex mutex;
  std::condition_variable changed;
  std::string frame;  // on its way
  size_t sent = 0;    // bytes of it written
  bool busy = false;  // until the whole frame is written, or a write failed
  int error = 0;      // the failed write's errno
};

// Never destroyed: at exit the thread may still be in a write.
FrameWriter* g_writer = nullptr;
// A frame is on its way: a handler that writes first cancels whatever
// sequence the terminal is in the middle of.
volatile sig_atomic_t g_frame_on_its_way = 0;
// A frame was not painted while the link was busy: the next wait paints it.
bool g_frame_skipped = false;

void WriterLoop() {
  FrameWriter& w = *g_writer;
  std::unique_lock<std::mutex> lock(w.mutex);
  for (;;) {
    w.changed.wait(lock, [&] { return w.busy && w.error == 0; });
    while (w.sent < w.frame.size()) {
      const char* data = w.frame.data() + w.sent;
      const size_t size = w.frame.size() - w.sent;
      lock.unlock();
      const ssize_t n = write(STDOUT_FILENO, data, size);
      const int write_errno = errno;
      lock.lock();
      if (n > 0) {
        w.sent += static_cast<size_t>(n);
      } else if (n < 0 && write_errno == EINTR) {
        continue;
      } else {
        w.error = n < 0 ? write_errno : EIO;
        break;
      }
    }
    if (w.error == 0) {
      w.busy = false;
      g_frame_on_its_way = 0;
    }
    w.changed.notify_all();
  }
}

// A frame on its way that failed: the rest is written here, in this
// thread, where the failure ends the program as any write to the terminal
// does (a hang-up, a full disk ...), or goes through after all.
void TakeBackFailedFrame(std::unique_lock<std::mutex>& lock) {
  FrameWriter& w = *g_writer;
  const std::string rest = w.frame.substr(w.sent);
  w.frame.clear();
  w.sent = 0;
  w.error = 0;
  w.busy = false;
  g_frame_on_its_way = 0;
  lock.unlock();
  StdoutWriteTerminal(rest.data(), rest.size());
}

// Whether the writer still sends a frame.
bool WriterBusy() {
  if (!g_writer) return false;
  std::unique_lock<std::mutex> lock(g_writer->mutex);
  if (g_writer->error != 0) {
    TakeBackFailedFrame(lock);
    return false;
  }
  return g_writer->busy;
}

// Waits until the frame on its way has been written.
void WriterDrain() {
  if (!g_writer) return;
  std::unique_lock<std::mutex> lock(g_writer->mutex);
  g_writer->changed.wait(lock, [] { return !g_writer->busy || g_writer->error != 0; });
  if (g_writer->error != 0) TakeBackFailedFrame(lock);
}

// Hands `bytes` (taken, left empty) to the writer, which must not be busy.
void WriterSend(std::string& bytes) {
  if (!g_writer) {
    g_writer = new FrameWriter;
    // Every signal is for the program's own thread, where the handlers
    // expect it.
    sigset_t all, saved;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &saved);
    std::thread(WriterLoop).detach();
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  }
  StdoutFlush();
  std::lock_guard<std::mutex> lock(g_writer->mutex);
  g_writer->frame.swap(bytes);
  bytes.clear();
  g_writer->sent = 0;
  g_writer->busy = true;
  g_frame_on_its_way = 1;
  g_writer->changed.notify_all();
}

// A frame holds no line ends, and the terminal's output processing would
// look at each of its bytes: that is a third of the cost of showing it. It
// is off while the picture is shown, and back before any text.
// Async-signal-safe, for the handlers too.

void SetOutputProcessing(bool on) {
  termios modes;
  if (tcgetattr(STDOUT_FILENO, &modes) != 0) return;
  if (!on && (modes.c_oflag & OPOST)) {
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    g_output_processing_off = TtySetModes(STDOUT_FILENO, TCSADRAIN, modes);
  } else if (on && g_output_processing_off) {
    modes.c_oflag |= OPOST;
    if (TtySetModes(STDOUT_FILENO, TCSADRAIN, modes)) g_output_processing_off = 0;
  }
}

void WriteRaw(const char* data, size_t size) { (void)!write(STDOUT_FILENO, data, size); }

// CAN: the terminal drops the sequence it is in the middle of.
const char kCancel[] = "\030";

// A stop or a fatal signal: the palette, the main screen, the cursor and
// output processing back, from the handler.
void GiveBack() {
  if (g_frame_on_its_way) WriteRaw(kCancel, sizeof kCancel - 1);
  if (g_palette_taken) WriteRestore(WriteRaw);
  if (g_answer_fd >= 0) TtySetModes(g_answer_fd, TCSANOW, g_answer_modes);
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

void Write(const char* data, size_t size) {
  WriterDrain();
  StdoutWriteTerminal(data, size);
}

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

// Sends the frame if anything changed and the link is free; returns the
// bytes sent.
size_t Paint() {
  TerminalState& t = g_terminal;
  g_frame_skipped = WriterBusy();
  if (g_frame_skipped) return 0;
  if (g_resized) TakeSize();
  if (!t.dirty && t.dac_generation == pc::g_adapter.dac_generation &&
      t.vram_generation == pc::g_adapter.vram_generation && t.pel_mask == pc::g_adapter.pel_mask) {
    return 0;
  }
  const bool same_pixels =
      !t.dirty && t.vram_generation == pc::g_adapter.vram_generation && t.pel_mask == pc::g_adapter.pel_mask;
  t.dirty = false;
  t.dac_generation = pc::g_adapter.dac_generation;
  t.vram_generation = pc::g_adapter.vram_generation;
  t.pel_mask = pc::g_adapter.pel_mask;
  t.out.clear();
  t.painter.Paint(pc::g_adapter.vram, pc::g_adapter.dac, pc::g_adapter.pel_mask, t.out, same_pixels);
  const size_t bytes = t.out.size();
  if (bytes > 0) WriterSend(t.out);
  return bytes;
}

bool Available() { return isatty(STDOUT_FILENO) == 1; }

bool SameTerminal(int a, int b) {
  struct stat sa, sb;
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && S_ISCHR(sa.st_mode) && sa.st_rdev == sb.st_rdev;
}

// The query is about to set the probe entry, or an answer changed what puts
// it back.
void TakeProbe(const std::string& undo) {
  SetRestore(undo);
  g_palette_taken = 1;
}

// An OSC from the terminal after the query's waits: a colour it reports
// late is given back all the same, with the palette or, outside palette
// mode, at once for the probe entry, which was put back to its default.
void TakeLateAnswer(const std::string& bytes) {
  TerminalAnswerParser parser;
  TerminalAnswer answer;
  std::string not_answer;
  bool whole = false;
  for (char c : bytes) whole = parser.Feed(static_cast<uint8_t>(c), answer, not_answer);
  if (!whole || !g_query.TakeLate(answer)) return;
  if (g_terminal.colours == TerminalColours::kPalette) {
    SetRestore(g_query.Restore());
  } else if (answer.index == PaletteQuery::kProbeEntry) {
    const std::string undo = g_query.UndoProbe();
    Write(undo.data(), undo.size());
  }
}

// Asks the terminal on standard output whether its palette can be the DAC.
// Its answers come on its input: where that is the keyboard's, the bytes
// around them go back to the keyboard; elsewhere (keys from a script or a
// pipe) the terminal is opened for the answers alone, without echo, and
// what was typed before them is dropped, since it would be no key anyway.
PaletteQueryResult AskForPalette() {
  int fd = KeyInputTerminalFd();
  const bool keyboard_fd = fd >= 0 && SameTerminal(fd, STDOUT_FILENO);
  termios saved;
  if (!keyboard_fd) {
    const char* name = ttyname(STDOUT_FILENO);
    fd = name ? open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (fd < 0 || tcgetattr(fd, &saved) != 0) {
      if (fd >= 0) close(fd);
      return PaletteQueryResult();
    }
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    quiet.c_cc[VMIN] = 1;
    quiet.c_cc[VTIME] = 0;
    g_answer_modes = saved;
    g_answer_fd = fd;
    TtySetModes(fd, TCSANOW, quiet);
  }
  StdoutFlush();
  PaletteQueryResult result = QueryTerminalPalette(fd, STDOUT_FILENO, kAnswerWaitMs, HostSignalFd(), TakeProbe);
  // The probe was put back.
  g_palette_taken = 0;
  if (keyboard_fd) {
    KeyInputUnread(result.keys);
    KeyInputSetAnswerHook(TakeLateAnswer);
  } else {
    g_answer_fd = -1;
    TtySetModes(fd, TCSANOW, saved);
    close(fd);
  }
  if (result.interrupted) HostCheckSignals();
  return result;
}

// Terminals known to repaint every cell whose palette entry changed, by the
// start of the name they give for themselves (XTVERSION). There, showing
// the DAC as the terminal's palette costs the terminal and its X server
// more than the cube's colours cost all three sides together, and more
// than 24-bit colours cost too (bench/displays.bench.sh), so `auto` takes
// the cube.
const char* const kRepaintsEveryCellOfAnEntry[] = {"XTerm("};

bool RepaintsEveryCellOfAnEntry(const std::string& terminal) {
  for (const char* name : kRepaintsEveryCellOfAnEntry) {
    if (terminal.compare(0, strlen(name), name) == 0) return true;
  }
  return false;
}

// The terminals known to take OSC sequences for something else.
bool MayKeepAPalette() {
  const char* term = getenv("TERM");
  return !term || (strcmp(term, "linux") != 0 && strcmp(term, "dumb") != 0);
}

bool Open(const common::Options& options, std::string& error) {
  if (!Available()) {
    error = "--display=terminal: standard output is not a terminal";
    return false;
  }
  TerminalState& t = g_terminal;
  t.choice = options.terminal_colours;
  const char* colour_term = getenv("COLORTERM");
  const bool true_colour = colour_term && (strcmp(colour_term, "truecolor") == 0 || strcmp(colour_term, "24bit") == 0);
  t.colours = true_colour ? TerminalColours::kTrueColour : TerminalColours::kCube256;
  if (t.choice == "truecolor") t.colours = TerminalColours::kTrueColour;
  if (t.choice == "256") t.colours = TerminalColours::kCube256;
  const bool palette_wanted = t.choice == "palette";
  if (palette_wanted || (t.choice == "auto" && MayKeepAPalette())) {
    // A crash during the query's waits gives the probe entry back.
    HostAtSignal(GiveBack, TakeAgain);
    const PaletteQueryResult palette = AskForPalette();
    g_query = palette.query;
    if (!palette_wanted && RepaintsEveryCellOfAnEntry(palette.terminal)) {
      t.colours = TerminalColours::kCube256;
    } else if (palette.answered || palette_wanted) {
      t.colours = TerminalColours::kPalette;
      t.unanswered = !palette.answered;
      // OSC 104, and the entries the terminal reported (none where it never
      // answered).
      SetRestore(g_query.Restore());
    }
  } else {
    HostAtSignal(GiveBack, TakeAgain);
  }
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = OnResize;
  sigemptyset(&action.sa_mask);
  sigaction(SIGWINCH, &action, nullptr);
  return true;
}

// A key wait: a resize, or the last frame that the link was too busy for.
void Idle() {
  if (g_terminal.shown && (g_resized || g_frame_skipped)) Paint();
}

void ModeChanged(uint8_t mode) {
  TerminalState& t = g_terminal;
  if (mode == 0x13 && !t.shown) {
    // Marked first: a stop between the two must give the main screen back.
    g_on_alternate = 1;
    g_palette_taken = t.colours == TerminalColours::kPalette;
    Write(kEnter, sizeof kEnter - 1);
    SetOutputProcessing(false);
    t.shown = true;
    TakeSize();
    KeyInputSetIdleHook(Idle, kIdlePeriodMs);
  } else if (mode != 0x13 && t.shown) {
    // The palette back while the picture is still up: the text that
    // follows is in the terminal's own colours.
    if (g_palette_taken) WriteRestore(Write);
    g_palette_taken = 0;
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
  // The frame on its way first: what gives the terminal back follows it.
  WriterDrain();
  if (g_terminal.shown) {
    g_terminal.shown = false;
    // The way out may be a failed write: no second attempt at reporting it.
    GiveBack();
    g_palette_taken = 0;
    g_on_alternate = 0;
  }
  // Said last, so that it is not cleared away with the screen, and on a
  // line of its own: the prompts end without a line end.
  if (g_terminal.unanswered) {
    if (StdoutMidLine()) WriteRaw("\n", 1);
    fputs(
        "palette-demo: --terminal-colours=palette: the terminal did not answer the palette query; "
        "its palette was set all the same\n",
        stderr);
    g_terminal.unanswered = false;
  }
}

}  // namespace

const Display kTerminalDisplay = {"terminal", Available, Open, ModeChanged, FrameEnded, Close};

}  // namespace host

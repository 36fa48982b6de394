// Start-up of the host program: the command line, the emulated PC, the key
// source and the display, then the demonstration itself.
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/host/display/frame_log.h"
#include "platform/common/options.h"
#include "platform/host/capture/recorder.h"
#include "platform/host/capture/snapshot.h"
#include "platform/host/display/display.h"
#include "platform/host/keyboard/key_input.h"
#include "platform/host/process/break_key.h"
#include "platform/host/process/exit.h"
#include "platform/host/process/stdout.h"
#include "platform/host/terminal/tty.h"
#include "platform/pc/bios.h"
#include "platform/pc/clock.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/pc/run.h"
#include "platform/platform.h"

#ifndef PALETTE_DEMO_VERSION
#define PALETTE_DEMO_VERSION "0.0.0"
#endif

namespace {

[[noreturn]] void Refuse(const std::string& error) {
  fprintf(stderr, "palette-demo: %s\n", error.c_str());
  exit(host::kExitUsage);
}

// --help and --version: the text is all they do, so a text that cannot be
// written (a full disk, standard output closed) is their failure.
int PrintAlone(const std::string& text) {
  errno = EBADF;
  const bool written = !host::HostStdoutWasClosed() && fputs(text.c_str(), stdout) >= 0 && fflush(stdout) == 0;
  if (written) return 0;
  fprintf(stderr, "palette-demo: cannot write to standard output: %s\n", strerror(errno));
  return host::kExitIoError;
}

// The machine ends a run the way the host program ends.
void EndRun(int status, const char* message) { host::HostExit(status, message); }

// Text mode set again: the terminal is cleared for the closing text, after
// the display has given the terminal back.
void ClearTerminalOnTextMode(uint8_t mode, bool memory_cleared) {
  if (mode == 0x03 && memory_cleared) host::StdoutClearScreen();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace host;
  // Before any file is opened or library loaded: a closed stream would be
  // the next file opened, and a signal would find no way out.
  HostOpenStandardStreams();
  HostInstallSignalHandlers();
  signal(SIGPIPE, SIG_IGN);

  // Kept for the whole process: the run ends the program from its own stack,
  // where nothing on this one is looked at any more.
  static common::Options options;
  static std::string error;
  if (!common::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), options, error)) Refuse(error);
  if (options.help) return PrintAlone(common::UsageText());
  if (options.version) return PrintAlone("palette-demo " PALETTE_DEMO_VERSION "\n");

  const Display* display = FindDisplay(options.display);
  if (!display) Refuse("--display: the " + options.display + " display is not built into this program");
  if (!SnapshotsCheck(options.snapshots, error)) Refuse(error);
  if (!options.record.empty()) {
    if (!RecorderOpen(options.record, options.record_any_screen, options.record_first_frame, options.record_last_frame,
                      error)) {
      Refuse(error);
    }
    HostAtExit(RecorderClose);
  }
  // A signal that came while the recording was being opened.
  HostCheckSignals();

  StdoutStart();
  pc::MachineSetEnd(EndRun);
  pc::ClockSetInterruptCheck(HostCheckSignals);
  KeyInputStart();
  pc::MachineReset();
  pc::ClockStart(options.pace, options.speed);

  if (options.have_keys) {
    pc::KeyboardUseScript(std::move(options.keys));
  } else if (isatty(STDIN_FILENO) && TtyEnterRaw(STDIN_FILENO)) {
    HostAtExit(TtyRestore);
    HostAtSignal(TtyGiveBack, TtyResume);
    KeyInputUseTerminal(STDIN_FILENO);
  } else {
    KeyInputUseStream(STDIN_FILENO);
  }

  if (bench::FrameLogStart()) HostAtExit(bench::FrameLogFinish);
  DisplaySetFrameSaver(WriteAdapterPng);
  if (!DisplayStart(display, options, error)) HostExit(kExitUsage, error.c_str());
  HostAtExit(DisplayStop);
  pc::BiosAddModeSetHook(ClearTerminalOnTextMode);
  SnapshotsStart(std::move(options.snapshots));
  HostAtExit(SnapshotsFinish);
  BreakKeyWatch();

  // The demonstration on a stack of its own, so that it can go back to any
  // frame and start again (platform/pc/run.h).
  const int status = pc::RunToEnd(options.pace, options.speed, options.pause_at);
  HostExit(status, pc::RunEndMessage());
}

// Start-up of the host program: the command line, the emulated PC, the key
// source and the display, then the demonstration itself.
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "demo/demo.h"
#include "platform/host/clock.h"
#include "platform/host/console.h"
#include "platform/host/display.h"
#include "platform/host/keyboard.h"
#include "platform/host/machine.h"
#include "platform/host/options.h"
#include "platform/host/recorder.h"
#include "platform/host/session.h"
#include "platform/host/snapshot.h"
#include "platform/host/tty.h"

#ifndef PALETTE_DEMO_VERSION
#define PALETTE_DEMO_VERSION "0.0.0"
#endif

namespace {

// Leaves by plain exit, not HostExit: every call comes before main registers its first clean-up,
// so there is nothing to give back yet.
[[noreturn]] void Refuse(const std::string& error) {
  fprintf(stderr, "palette-demo: %s\n", error.c_str());
  exit(host::kExitUsage);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace host;
  // With the signal ignored, a write to a pipe whose reader has gone fails with EPIPE instead of
  // killing the process before the clean-ups run.
  signal(SIGPIPE, SIG_IGN);

  Options options;
  std::string error;
  if (!ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), options, error)) Refuse(error);
  if (options.help) {
    fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    puts("palette-demo " PALETTE_DEMO_VERSION);
    return 0;
  }

  const Display* display = FindDisplay(options.display);
  if (!display) Refuse("--display: the " + options.display + " display is not built into this program");
  if (!SnapshotsCheck(options.snapshots, error)) Refuse(error);
  if (!options.record.empty()) {
    if (!RecorderOpen(options.record, options.record_first_frame, options.record_last_frame, error)) {
      Refuse(error);
    }
    // Registered first, so run last: with a terminal as key source the order is SnapshotsFinish,
    // DisplayStop, TtyRestore, RecorderClose.
    HostAtExit(RecorderClose);
  }

  HostInstallSignalHandlers();
  ConsoleStart();
  MachineReset();
  ClockStart(options.pace, options.speed);

  // A script wins over standard input; a terminal that cannot enter raw mode is read as a stream,
  // with nothing to restore.
  if (options.have_keys) {
    KeyboardUseScript(std::move(options.keys));
  } else if (isatty(STDIN_FILENO) && TtyEnterRaw(STDIN_FILENO)) {
    HostAtExit(TtyRestore);
    HostAtSignal(TtyGiveBack, TtyResume);
    KeyboardUseTerminal(STDIN_FILENO);
  } else {
    KeyboardUseStream(STDIN_FILENO);
  }

  // HostExit from here on, because the terminal may be raw and the recording open; DisplayStop is
  // registered only once the start succeeded.
  if (!DisplayStart(display, error)) HostExit(kExitUsage, error.c_str());
  HostAtExit(DisplayStop);
  SnapshotsStart(std::move(options.snapshots));
  HostAtExit(SnapshotsFinish);

  HostExit(DemoMain());
}

// How the host program ends: the exit statuses beside the key codes, the one
// way out that gives back everything the program took, and the signals that
// can end, stop or crash it.
#pragma once

#include "platform/common/options.h"
#include "platform/pc/machine.h"

namespace host {

constexpr int kExitUsage = common::kExitUsage;  // a bad option or key script
constexpr int kExitNoMoreKeys = pc::kEndNoMoreKeys;
constexpr int kExitDisplayLost = 69;  // the window system went away (its server killed)
constexpr int kExitIoError = 74;      // a file or standard output could not be written
constexpr int kExitBreak = pc::kEndBreak;
constexpr int kExitBrokenPipe = 141;  // standard output's reader went away

// Runs `cleanup` on the way out, the last registered first.
void HostAtExit(void (*cleanup)());

// Ends the program: runs the clean-ups, writes what standard output still
// holds, prints "palette-demo: MESSAGE" on standard error unless `message` is
// null, and exits with `status`.
[[noreturn]] void HostExit(int status, const char* message = nullptr);

// What signal handlers may run: `restore` gives the terminal back (cooked
// mode, main screen, cursor) and `resume` takes it again after a stop. Both
// must be async-signal-safe. Either may be null.
void HostAtSignal(void (*restore)(), void (*resume)());

// Opens each of standard input, output and error that is closed on
// /dev/null, so that no file the program opens takes its place. Call first.
void HostOpenStandardStreams();
// Standard output was closed when the program started.
bool HostStdoutWasClosed();

// Installs the handlers, before any file is created or library loaded.
// Every signal that would end the program (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGUSR1 ...) ends it through HostExit, then by the same signal;
// SIGXFSZ only makes the write that reached the limit fail; SIGTSTP gives
// the terminal back before the stop and SIGCONT takes it again; a crash
// (SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGTRAP, SIGSYS) gives it back
// and dies of the same signal. A signal ignored at start stays ignored.
void HostInstallSignalHandlers();

// The terminal hung up (its read ended, or a read or write failed with
// EIO): ends the program as SIGHUP does, which the kernel may send only
// later or only to the terminal's session leader. Returns false where
// SIGHUP was ignored at start (nohup): then the input has simply ended, or
// the write failed. Returns true when the program is on its way out
// already: what was to be written to the terminal is dropped.
bool HostHangUp();

// Readable once a terminating signal has arrived, for waits to watch.
int HostSignalFd();
// Ends the program if a terminating signal has arrived. Waits call this when
// they wake.
void HostCheckSignals();

}  // namespace host

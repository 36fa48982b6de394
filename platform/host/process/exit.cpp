// The way out of the host program, and its signal handlers. A terminating
// signal is only noted in its handler (and a byte written to a pipe that
// waits watch); the program then leaves through HostExit from where it
// waits, so every clean-up runs outside the handler. Only what gives the
// terminal back runs inside handlers, and only async-signal-safe calls.
#include "platform/host/process/exit.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <initializer_list>

#include "platform/host/process/stdout.h"

namespace host {

namespace {

constexpr int kMaxCleanups = 16;
void (*g_cleanups[kMaxCleanups])();
int g_cleanup_count = 0;
bool g_exiting = false;

constexpr int kMaxSignalHooks = 4;
void (*g_restores[kMaxSignalHooks])();
void (*g_resumes[kMaxSignalHooks])();
volatile sig_atomic_t g_signal_hook_count = 0;

volatile sig_atomic_t g_pending_signal = 0;
int g_signal_pipe[2] = {-1, -1};

void RunRestores() {
  for (int i = g_signal_hook_count - 1; i >= 0; --i) {
    if (g_restores[i]) g_restores[i]();
  }
}

void RunResumes() {
  for (int i = 0; i < g_signal_hook_count; ++i) {
    if (g_resumes[i]) g_resumes[i]();
  }
}

// Writes what standard output holds, then runs the clean-ups. A write that
// fails here leaves through HostExit again, which runs what is left of them.
void RunCleanups() {
  const bool first = !g_exiting;
  g_exiting = true;
  if (first) StdoutFlush();
  while (g_cleanup_count > 0) g_cleanups[--g_cleanup_count]();
  g_signal_hook_count = 0;
}

// Raises `signal_number` with its default action, which a handler for it
// would otherwise have blocked.
void RaiseDefault(int signal_number) {
  signal(signal_number, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal_number);
}

[[noreturn]] void DieOf(int signal_number) {
  RaiseDefault(signal_number);
  _exit(128 + signal_number);
}

void OnTerminate(int signal_number) {
  const int saved_errno = errno;
  if (g_pending_signal != 0) {
    // A second one while the first is handled: give up at once.
    RunRestores();
    DieOf(signal_number);
  }
  g_pending_signal = signal_number;
  if (g_signal_pipe[1] >= 0) {
    const char byte = 1;
    (void)!write(g_signal_pipe[1], &byte, 1);
  }
  errno = saved_errno;
}

void OnStop(int) {
  const int saved_errno = errno;
  RunRestores();
  RaiseDefault(SIGTSTP);
  // Continued: SIGCONT's handler has taken the terminal again.
  signal(SIGTSTP, OnStop);
  errno = saved_errno;
}

void OnContinue(int) {
  const int saved_errno = errno;
  RunResumes();
  errno = saved_errno;
}

void OnCrash(int signal_number) {
  RunRestores();
  DieOf(signal_number);
}

void Install(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

void HostAtExit(void (*cleanup)()) {
  if (g_cleanup_count < kMaxCleanups) g_cleanups[g_cleanup_count++] = cleanup;
}

void HostAtSignal(void (*restore)(), void (*resume)()) {
  if (g_signal_hook_count >= kMaxSignalHooks) return;
  g_restores[g_signal_hook_count] = restore;
  g_resumes[g_signal_hook_count] = resume;
  g_signal_hook_count = g_signal_hook_count + 1;
}

void HostExit(int status, const char* message) {
  RunCleanups();
  if (message) fprintf(stderr, "palette-demo: %s\n", message);
  fflush(stderr);
  exit(status);
}

void HostInstallSignalHandlers() {
  if (pipe(g_signal_pipe) == 0) {
    for (int fd : g_signal_pipe) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  // No SA_RESTART: a wait must wake to notice the signal.
  for (int s : {SIGINT, SIGTERM, SIGHUP}) Install(s, OnTerminate, 0);
  Install(SIGTSTP, OnStop, 0);
  Install(SIGCONT, OnContinue, SA_RESTART);
  for (int s : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL}) Install(s, OnCrash, SA_RESETHAND | SA_NODEFER);
}

int HostSignalFd() { return g_signal_pipe[0]; }

void HostCheckSignals() {
  const int signal_number = g_pending_signal;
  if (signal_number == 0 || g_exiting) return;
  RunCleanups();
  fflush(stderr);
  DieOf(signal_number);
}

}  // namespace host

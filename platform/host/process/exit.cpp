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
#include <time.h>
#include <unistd.h>

#include "platform/host/process/stdout.h"

namespace host {

namespace {

constexpr int kMaxCleanups = 16;
void (*g_cleanups[kMaxCleanups])();
int g_cleanup_count = 0;
bool g_exiting = false;
bool g_stdout_was_closed = false;

constexpr int kMaxSignalHooks = 4;
void (*g_restores[kMaxSignalHooks])();
void (*g_resumes[kMaxSignalHooks])();
volatile sig_atomic_t g_signal_hook_count = 0;

volatile sig_atomic_t g_pending_signal = 0;
volatile sig_atomic_t g_leaving = 0;  // the way out is under way: a signal now waits for it
int64_t g_pending_since_ms = 0;
int g_signal_pipe[2] = {-1, -1};

// A second terminating signal while the first still waits to be noticed
// gives up at once only after this long: the program seems stuck. One
// that comes while files are being completed waits for them.
constexpr int64_t kGiveUpAfterMs = 1000;

int64_t NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);  // async-signal-safe
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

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
  g_leaving = 1;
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
  if (g_leaving) {
    if (g_pending_signal == 0) g_pending_signal = signal_number;
    errno = saved_errno;
    return;
  }
  if (g_pending_signal != 0) {
    if (NowMs() - g_pending_since_ms < kGiveUpAfterMs) return;
    // The first has not been noticed for a long time: give up at once.
    RunRestores();
    DieOf(signal_number);
  }
  g_pending_since_ms = NowMs();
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

// A file-size limit reached: the write that reached it fails (EFBIG), and
// that failure ends the program as a full disk does.
void OnFileSizeLimit(int) {}

// Installs `handler` unless the signal was ignored when the program
// started (nohup, a background job): that choice is the caller's.
void Install(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action = {};
  if (sigaction(signal_number, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) return;
  action = {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

// Every signal whose default action ends the process without a crash.
// SIGPIPE is not among them: a reader gone is a failed write (141).
const int kTerminating[] = {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1,   SIGUSR2, SIGALRM,
                            SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL, SIGSTKFLT, SIGPWR};
const int kCrashes[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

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

void HostOpenStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor: `fd` itself.
    if (open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd) _exit(kExitIoError);
    if (fd == STDOUT_FILENO) g_stdout_was_closed = true;
  }
}

bool HostStdoutWasClosed() { return g_stdout_was_closed; }

void HostInstallSignalHandlers() {
  if (pipe(g_signal_pipe) == 0) {
    for (int fd : g_signal_pipe) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  // No SA_RESTART: a wait must wake to notice the signal.
  for (int s : kTerminating) Install(s, OnTerminate, 0);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) Install(s, OnTerminate, 0);
  Install(SIGXFSZ, OnFileSizeLimit, SA_RESTART);
  Install(SIGTSTP, OnStop, 0);
  Install(SIGCONT, OnContinue, SA_RESTART);
  for (int s : kCrashes) Install(s, OnCrash, SA_RESETHAND | SA_NODEFER);
}

bool HostHangUp() {
  struct sigaction action = {};
  if (sigaction(SIGHUP, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) return false;
  // Through the handler, as the kernel's SIGHUP would come; on the way out
  // already, it waits there for the clean-ups to end.
  raise(SIGHUP);
  HostCheckSignals();
  return true;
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

// The way out of the host program.
#include "platform/host/session.h"

#include <stdio.h>
#include <stdlib.h>

#include "platform/host/console.h"

namespace host {

namespace {

constexpr int kMaxCleanups = 16;
void (*g_cleanups[kMaxCleanups])();
// Also the index of the next free slot; main registers at most four.
int g_cleanup_count = 0;
bool g_exiting = false;

}  // namespace

void HostAtExit(void (*cleanup)()) {
  if (g_cleanup_count < kMaxCleanups) g_cleanups[g_cleanup_count++] = cleanup;
}

void HostExit(int status, const char* message) {
  // A clean-up that calls HostExit comes back with the flag set, so the flush and the loop are not
  // entered a second time.
  if (!g_exiting) {
    g_exiting = true;
    ConsoleFlush();
    while (g_cleanup_count > 0) g_cleanups[--g_cleanup_count]();
  }
  if (message) fprintf(stderr, "palette-demo: %s\n", message);
  fflush(stderr);
  exit(status);
}

}  // namespace host

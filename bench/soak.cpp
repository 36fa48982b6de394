// Soak: the polling loop's rotation for 1,000,000 frames at maximum speed.
// WorkPalette must come back exactly every 200 steps and memory stay flat.
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "draw/draw.h"
#include "palette/palette.h"
#include "platform/pc/clock.h"
#include "platform/pc/machine.h"
#include "vga/vga.h"

namespace {

// Takes the second field of statm, a count of pages, and scales it: 500 pages of 4096 bytes give
// 2000. Without the file it returns -1.
long ResidentKilobytes() {
  long pages_total = 0, pages_resident = 0;
  FILE* statm = fopen("/proc/self/statm", "r");
  if (!statm) return -1;
  if (fscanf(statm, "%ld %ld", &pages_total, &pages_resident) != 2) pages_resident = -1;
  fclose(statm);
  return pages_resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double Seconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

int main() {
  constexpr long kFrames = 1000000;
  pc::ClockStart(pc::Pace::kMax);
  pc::MachineReset();
  SetGraphicsMode();
  SaveStartPalette();
  DrawLineFan();

  PaletteTable start;
  // The fan has already rotated the palette 321 times, so the reference is the state it left, not
  // the ramp it began with.
  memcpy(start, WorkPalette, sizeof start);
  const long rss_start = ResidentKilobytes();
  const int64_t frame_start = pc::ClockFrame();
  const double t0 = Seconds();
  long period_faults = 0;
  long rss_after_first = 0;
  for (long step = 1; step <= kFrames; ++step) {
    RotatePalette();
    // Separates growth during the first frames from growth over the long run that follows.
    if (step == 1000) rss_after_first = ResidentKilobytes();
    const bool same = memcmp(WorkPalette, start, sizeof start) == 0;
    // Counts both kinds of fault: no match at step 200, 400 and so on, or a match in between. A
    // palette that never moved would give 995,000 faults.
    if (same != (step % 200 == 0)) ++period_faults;
  }
  const double elapsed = Seconds() - t0;
  const long rss_end = ResidentKilobytes();

  printf("rotations: %ld, emulated frames: %lld\n", kFrames, static_cast<long long>(pc::ClockFrame() - frame_start));
  printf("WorkPalette back at every 200th step and only then: %s (%ld faults)\n", period_faults == 0 ? "yes" : "NO",
         period_faults);
  printf("resident memory: %ld KiB before, %ld KiB after 1,000 frames, %ld KiB after 1,000,000\n", rss_start,
         rss_after_first, rss_end);
  printf("wall: %.2f s, %.2f us per frame\n", elapsed, elapsed * 1e6 / kFrames);
  // The exit status rests on the palette alone; memory and time are only printed.
  return period_faults == 0 ? 0 : 1;
}

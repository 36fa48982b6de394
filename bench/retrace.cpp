// The real-time retrace: 700 frames of RotatePalette as the polling loop makes
// them. Reports retraces missed (a frame that ended without its rotation),
// the mean retrace period against 1/70.0863 s, and how late WaitRetrace
// returned against the schedule at worst.
#include <stdio.h>

#include <algorithm>
#include <vector>

#include "palette/palette.h"
#include "platform/pc/clock.h"
#include "platform/pc/machine.h"
#include "vga/vga.h"

int main() {
  constexpr int kFrames = 700;
  pc::ClockStart(pc::Pace::kRealTime);
  pc::MachineReset();
  SetGraphicsMode();
  WaitRetrace();

  const int64_t first_frame = pc::ClockFrame();
  const int64_t first_ns = pc::ClockHostNanosNow();
  int missed = 0;
  std::vector<int64_t> late_ns;
  int64_t frame = first_frame;
  for (int i = 0; i < kFrames; ++i) {
    RotatePalette();
    const int64_t now_frame = pc::ClockFrame();
    missed += static_cast<int>(now_frame - frame - 1);
    frame = now_frame;
    late_ns.push_back(pc::ClockHostNanosNow() - pc::ClockHostNanosAtDot(pc::ClockRetraceStart(frame)));
  }
  const double period_ms =
      static_cast<double>(pc::ClockHostNanosNow() - first_ns) / 1e6 / static_cast<double>(frame - first_frame);
  std::sort(late_ns.begin(), late_ns.end());
  printf("real-time retrace, %d rotations: %d retraces missed\n", kFrames, missed);
  printf("mean retrace period %.4f ms against %.4f ms (%+.3f%%)\n", period_ms, 1000.0 / pc::kRefreshHz,
         (period_ms / (1000.0 / pc::kRefreshHz) - 1) * 100);
  printf("return against the schedule: median %+.0f us, worst %+.0f us (negative: early)\n",
         static_cast<double>(late_ns[late_ns.size() / 2]) / 1e3, static_cast<double>(late_ns.back()) / 1e3);
  return 0;
}

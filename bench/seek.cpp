// Going to a frame of a run: the run stood at one frame, brought to another
// (platform/pc/run.h), as the window's steps and the timeline do. Reports
// the median of 20 seeks to each of frames 10, 100, 330, 400, 700, 800 and
// back to 10, in that order (a seek on goes on from where the run stands, a
// seek back runs the run again from power-on), the same frames reached back
// by one frame (always from power-on), and seeks to the end of runs left
// cycling for one to eight minutes, against their length.
#include <stdio.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/common/key_script_parser.h"
#include "platform/pc/activity.h"
#include "platform/pc/clock.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/pc/run.h"

namespace {

int64_t Nanos() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void Open(const std::string& script, int64_t frame) {
  std::vector<pc::ScriptKey> keys;
  std::string error;
  if (!common::ParseKeyScript(script, keys, error)) {
    fprintf(stderr, "seek: %s\n", error.c_str());
    exit(1);
  }
  pc::MachineReset();
  pc::ClockStart(pc::Pace::kMax);
  pc::KeyboardUseScript(keys);
  if (!pc::RunStart(pc::Pace::kMax, 1.0, frame) && frame >= 0) {
    fprintf(stderr, "seek: the run ended before frame %lld\n", static_cast<long long>(frame));
    exit(1);
  }
}

double SeekMs(int64_t frame) {
  const int64_t start = Nanos();
  if (!pc::RunGoTo(frame) || pc::RunFrame() != frame) {
    fprintf(stderr, "seek: frame %lld not reached\n", static_cast<long long>(frame));
    exit(1);
  }
  return static_cast<double>(Nanos() - start) / 1e6;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  constexpr int kSeeks = 20;
  // The whole demonstration; the closing text waits for its key from 701.
  const char kScript[] = "a,b@400,c@600,d@700";
  Open(kScript, 800);
  const int64_t frames[] = {10, 100, 330, 400, 700, 800, 10};
  constexpr int kCount = sizeof frames / sizeof frames[0];
  std::vector<double> in_order[kCount], back_by_one[kCount];
  for (int round = 0; round < kSeeks; ++round) {
    // Each round from the end of the run, as a user who has watched it all.
    SeekMs(800);
    for (int i = 0; i < kCount; ++i) in_order[i].push_back(SeekMs(frames[i]));
    for (int i = 0; i < kCount; ++i) {
      SeekMs(frames[i] + 1);
      back_by_one[i].push_back(SeekMs(frames[i]));
    }
  }
  // The reference: the whole demonstration straight through, as a
  // --speed=max --display=none run makes it (its process aside).
  std::vector<double> whole;
  for (int i = 0; i < kSeeks; ++i) {
    const int64_t start = Nanos();
    Open(std::string(kScript) + ",enter@800", -1);
    whole.push_back(static_cast<double>(Nanos() - start) / 1e6);
  }
  Open(kScript, 800);
  printf("the whole demonstration straight through (to its last key at 800), median of %d: %.3f ms\n", kSeeks,
         Median(whole));
  printf("seeks in the whole demonstration (--keys=%s), median of %d each, ms:\n", kScript, kSeeks);
  printf("  %-8s %12s %14s\n", "frame", "in order", "back by one");
  for (int i = 0; i < kCount; ++i) {
    printf("  %-8lld %12.3f %14.3f\n", static_cast<long long>(frames[i]), Median(in_order[i]), Median(back_by_one[i]));
  }

  // Runs left cycling: the frame before the end reached again from power-on.
  printf("back by one frame at the end of a run left cycling (from power-on), median of %d:\n", kSeeks);
  double first_per_frame = 0;
  for (int minutes : {1, 2, 4, 8}) {
    const int64_t end = static_cast<int64_t>(minutes * 60 * pc::kRefreshHz);
    Open("a,b@" + std::to_string(end + 100), end);
    std::vector<double> times;
    for (int i = 0; i < kSeeks; ++i) {
      times.push_back(SeekMs(end - 1));
      SeekMs(end);
    }
    const double ms = Median(times), per_frame_us = ms * 1000 / static_cast<double>(end);
    if (first_per_frame == 0) first_per_frame = per_frame_us;
    printf("  %d min (%6lld frames): %8.2f ms, %.3f us a frame (x%.2f the 1-minute run's), activity kept %lld KiB\n",
           minutes, static_cast<long long>(end), ms, per_frame_us, per_frame_us / first_per_frame,
           static_cast<long long>(pc::ActivityFrameCount() * 24 / 1024));
  }
  return 0;
}

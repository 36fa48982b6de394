// The frame log that the benchmarks read.
#include "platform/host/display/frame_log.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/host/display/display.h"
#include "platform/pc/clock.h"

namespace bench {

namespace {

// Gathers one record per frame in memory and writes the file only in FrameLogFinish, so no file
// output falls between frames. The frame-end hook appends a record and the shown hook completes
// the newest one.
struct FrameTimes {
  int64_t frame, due_ns, ended_ns, shown_ns;
  size_t bytes;
};

bool g_on = false;
std::string g_path;
std::vector<FrameTimes> g_frames;

void FrameEnded(int64_t frame) {
  if (!g_on) return;
  // Frame 7 is due at ClockRetraceStart(8); -1 stays unless FrameShown replaces it.
  g_frames.push_back(
      {frame, pc::ClockHostNanosAtDot(pc::ClockRetraceStart(frame + 1)), pc::ClockHostNanosNow(), -1, 0});
}

void FrameShown(int64_t frame, size_t bytes) {
  // Only the newest record can match, so a frame reported after the next has ended keeps -1.
  if (!g_on || g_frames.empty() || g_frames.back().frame != frame) return;
  g_frames.back().shown_ns = pc::ClockHostNanosNow();
  g_frames.back().bytes = bytes;
}

}  // namespace

bool FrameLogStart() {
  const char* path = getenv("PALETTE_DEMO_TIMING");
  g_on = path && *path;
  if (g_on) {
    g_path = path;
    // Room for 65536 frames before push_back must reallocate mid-run.
    g_frames.reserve(1 << 16);
    pc::ClockAddFrameEndHook(FrameEnded);
    host::DisplaySetShownHook(FrameShown);
  }
  return g_on;
}

void FrameLogFinish() {
  if (!g_on) return;
  // Stops both hooks, and makes a second call return before fopen truncates the file.
  g_on = false;
  FILE* file = fopen(g_path.c_str(), "w");
  if (!file) return;
  for (const FrameTimes& f : g_frames) {
    fprintf(file, "%lld %lld %lld %lld %zu\n", static_cast<long long>(f.frame), static_cast<long long>(f.due_ns),
            static_cast<long long>(f.ended_ns), static_cast<long long>(f.shown_ns), f.bytes);
  }
  fclose(file);
}

}  // namespace bench

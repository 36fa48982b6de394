// The counts of the frames that ended, in a ring of kActivityFrames.
#include "platform/pc/activity.h"

namespace pc {

FrameActivity g_activity;

namespace {

FrameActivity g_kept[kActivityFrames];

}  // namespace

void ActivityReset() {
  g_activity = FrameActivity{};
  g_activity.frame = -1;
  for (FrameActivity& kept : g_kept) {
    kept = FrameActivity{};
    kept.frame = -1;
  }
}

void ActivityEndFrame(int64_t frame) {
  g_activity.frame = frame;
  g_kept[frame % kActivityFrames] = g_activity;
  g_activity = FrameActivity{};
  g_activity.frame = -1;
}

const FrameActivity* ActivityOf(int64_t frame) {
  if (frame < 0) return nullptr;
  const FrameActivity& kept = g_kept[frame % kActivityFrames];
  return kept.frame == frame ? &kept : nullptr;
}

}  // namespace pc

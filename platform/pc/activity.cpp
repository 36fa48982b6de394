// The counts of every frame that ended, 24 bytes each.
#include "platform/pc/activity.h"

#include "platform/pc/adapter.h"

#include <stddef.h>

#include <vector>

namespace pc {

// Keeps one compact record for each ended frame in a vector indexed by frame number. Counts gather
// in g_activity until ActivityEndFrame narrows them into g_kept and starts them over; ActivityOf
// widens a record back into the single g_expanded, from which the stage bits are worked out.
FrameActivity g_activity;

namespace {

struct KeptActivity {
  uint32_t memory_stores;
  uint16_t entries_written, entries_changed, entries_read, write_index_outs, data_outs, read_index_outs, data_ins,
      status_ins, bios_calls;
  // False in the gaps resize fills when frame numbers are skipped, so that a gap differs from a
  // frame that did nothing.
  bool kept;
};
// 4 bytes, nine counts of 2 and the flag make 23, padded to 24 by the 4-byte alignment.
static_assert(sizeof(KeptActivity) == 24, "a kept frame is 24 bytes");

std::vector<KeptActivity> g_kept;
FrameActivity g_expanded;

uint16_t Narrow(uint32_t count) { return count > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(count); }

void StartFrame() {
  g_activity = FrameActivity{};
  g_activity.frame = -1;
}

}  // namespace

void ActivityReset() {
  StartFrame();
  g_kept.clear();
}

void ActivityRestartFrame() { StartFrame(); }

void ActivityEndFrame(int64_t frame) {
  if (frame >= 0) {
    const FrameActivity& a = g_activity;
    // With two records kept, ending frame 5 grows the vector to 6 and leaves 2 to 4 as gaps.
    if (static_cast<uint64_t>(frame) >= g_kept.size()) g_kept.resize(static_cast<size_t>(frame) + 1, KeptActivity{});
    g_kept[static_cast<size_t>(frame)] = {a.memory_stores,        Narrow(a.entries_written), Narrow(a.entries_changed),
                                          Narrow(a.entries_read), Narrow(a.write_index_outs), Narrow(a.data_outs),
                                          Narrow(a.read_index_outs), Narrow(a.data_ins),    Narrow(a.status_ins),
                                          Narrow(a.bios_calls),   true};
  }
  StartFrame();
}

void ActivityForgetFrom(int64_t frame) {
  if (frame >= 0 && static_cast<uint64_t>(frame) < g_kept.size()) g_kept.resize(static_cast<size_t>(frame));
}

int64_t ActivityFrameCount() { return static_cast<int64_t>(g_kept.size()); }

const FrameActivity* ActivityOf(int64_t frame) {
  if (frame < 0 || static_cast<uint64_t>(frame) >= g_kept.size()) return nullptr;
  const KeptActivity& k = g_kept[static_cast<size_t>(frame)];
  if (!k.kept) return nullptr;
  g_expanded = {frame,        k.memory_stores, k.entries_written, k.entries_changed, k.entries_read, k.write_index_outs,
                k.data_outs,  k.read_index_outs, k.data_ins,      k.status_ins,      k.bios_calls};
  return &g_expanded;
}

int ActivityStageBits(const FrameActivity& a) {
  // At least kPictureBytes stored and one entry written, nothing else, gives 1 + 2 + 16 = 19.
  return (a.memory_stores > 0) | (a.entries_written > 0) << 1 | (a.entries_read > 0) << 2 | (a.bios_calls > 0) << 3 |
         (a.memory_stores >= kPictureBytes) << 4;
}

int ActivityStageOf(int64_t frame) {
  // For a kept frame this refills g_expanded, so a pointer obtained earlier then shows this
  // frame's counts.
  const FrameActivity* a = ActivityOf(frame);
  return a ? ActivityStageBits(*a) : -1;
}

}  // namespace pc

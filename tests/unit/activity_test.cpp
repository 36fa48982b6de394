// A frame's activity as the emulated PC counts it, for a table of frames of a
// whole scripted run: the port accesses agree with the port trace of the same
// run, the entries with new colours with the DAC as the frames left it, and
// the pixels with what each stage draws.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "platform/common/key_script_parser.h"
#include "platform/pc/activity.h"
#include "platform/pc/adapter.h"
#include "platform/pc/bios.h"
#include "platform/pc/clock.h"
#include "platform/pc/keyboard.h"
#include "platform/platform.h"
#include "tests/support/port_trace.h"
#include "tests/support/power_on.h"

namespace {

using test_support::PortAccess;

// What the test keeps of each frame as it ends.
struct EndedFrame {
  pc::FrameActivity activity;
  size_t trace_end;  // the trace's length then
  uint8_t dac[256][3];
};

std::vector<EndedFrame> g_ended;
const test_support::PortRecorder* g_ports = nullptr;

void KeepFrame(int64_t frame) {
  EndedFrame ended;
  const pc::FrameActivity* activity = pc::ActivityOf(frame);
  ASSERT_NE(activity, nullptr) << frame;
  ended.activity = *activity;
  ended.trace_end = g_ports->accesses().size();
  memcpy(ended.dac, pc::g_adapter.dac, sizeof ended.dac);
  ASSERT_EQ(static_cast<int64_t>(g_ended.size()), frame);
  g_ended.push_back(ended);
}

// The accesses of one port in one direction among `trace[first, end)`.
uint32_t Count(const std::vector<PortAccess>& trace, size_t first, size_t end, bool write, uint16_t port) {
  uint32_t count = 0;
  for (size_t i = first; i < end; ++i) count += trace[i].write == write && trace[i].port == port;
  return count;
}

using ActivityTest = test_support::PowerOnTest;

TEST_F(ActivityTest, AFramesCountsAgreeWithThePortTraceOfTheSameRun) {
  test_support::PortRecorder ports;
  g_ports = &ports;
  g_ended.clear();
  pc::BiosClearModeSetHooks();
  std::vector<pc::ScriptKey> keys;
  std::string error;
  ASSERT_TRUE(common::ParseKeyScript("a,b@400,c@600,d@700,enter@800", keys, error)) << error;
  pc::KeyboardUseScript(keys);
  pc::ClockAddFrameEndHook(KeepFrame);
  EXPECT_EQ(DemoMain(), '\r');
  g_ports = nullptr;
  ASSERT_EQ(g_ended.size(), 800u);  // the last key is read in frame 800

  const struct {
    const char* stage;
    int64_t frame;
    uint32_t pixels, written, read;
    bool black;  // the palette is all black as the frame ends
  } kFrames[] = {
      // A pair of lines a frame, after the palette's rotation step; from the
      // 200th pair on the lines grow longer than the screen is high.
      {"the fan", 150, 199 + 199, 256, 0, false},     {"the fan's last pair", 320, 319 + 320, 256, 0, false},
      {"the colours cycling", 350, 0, 256, 0, false}, {"the noise behind the blackout", 401, 64000, 256, 0, true},
      {"a fade-in step", 420, 0, 256, 256, false},    {"faded in, waiting", 500, 0, 0, 0, false},
      {"a fade-out step", 630, 0, 256, 256, false},   {"faded out, waiting", 680, 0, 0, 0, true},
  };
  const std::vector<PortAccess>& trace = ports.accesses();
  for (const auto& f : kFrames) {
    SCOPED_TRACE(f.stage);
    const EndedFrame& ended = g_ended[static_cast<size_t>(f.frame)];
    const pc::FrameActivity& a = ended.activity;
    const size_t first = g_ended[static_cast<size_t>(f.frame - 1)].trace_end, end = ended.trace_end;
    EXPECT_EQ(a.frame, f.frame);
    EXPECT_EQ(a.memory_stores, f.pixels);
    EXPECT_EQ(a.entries_written, f.written);
    EXPECT_EQ(a.entries_read, f.read);
    EXPECT_EQ(a.bios_calls, 0u);
    EXPECT_EQ(a.write_index_outs, Count(trace, first, end, true, 0x3C8));
    EXPECT_EQ(a.data_outs, Count(trace, first, end, true, 0x3C9));
    EXPECT_EQ(a.read_index_outs, Count(trace, first, end, true, 0x3C7));
    EXPECT_EQ(a.data_ins, Count(trace, first, end, false, 0x3C9));
    EXPECT_EQ(a.status_ins, Count(trace, first, end, false, 0x3DA));
    EXPECT_EQ(a.data_outs, 3 * a.entries_written);
    EXPECT_EQ(a.data_ins, 3 * a.entries_read);
    // Each entry is written at most once a frame here: the entries with new
    // colours are those the frame left otherwise than it found them.
    uint32_t changed = 0;
    bool black = true;
    for (int i = 0; i < 256; ++i) {
      changed += memcmp(ended.dac[i], g_ended[static_cast<size_t>(f.frame - 1)].dac[i], 3) != 0;
      black = black && ended.dac[i][0] == 0 && ended.dac[i][1] == 0 && ended.dac[i][2] == 0;
    }
    EXPECT_EQ(a.entries_changed, changed);
    EXPECT_EQ(black, f.black);
  }
  // The rotation moves all 200 colours of the ramp on, every frame.
  EXPECT_EQ(g_ended[150].activity.entries_changed, 200u);
  EXPECT_EQ(g_ended[350].activity.entries_changed, 200u);
  // The machine keeps every frame of the run, as it counted it.
  for (int64_t frame : {int64_t{0}, int64_t{150}, static_cast<int64_t>(g_ended.size()) - 1}) {
    const pc::FrameActivity* kept = pc::ActivityOf(frame);
    ASSERT_NE(kept, nullptr) << frame;
    EXPECT_EQ(kept->memory_stores, g_ended[static_cast<size_t>(frame)].activity.memory_stores) << frame;
    EXPECT_EQ(kept->entries_changed, g_ended[static_cast<size_t>(frame)].activity.entries_changed) << frame;
    EXPECT_EQ(kept->status_ins, g_ended[static_cast<size_t>(frame)].activity.status_ins) << frame;
  }
  EXPECT_EQ(pc::ActivityOf(static_cast<int64_t>(g_ended.size())), nullptr);
}

}  // namespace

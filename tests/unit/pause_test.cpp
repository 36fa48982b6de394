// The Pause key: it never reaches the buffer, it freezes the emulated clock,
// and the next key ends the pause and is swallowed, as a PC's BIOS does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/common/key_script_parser.h"
#include "platform/pc/clock.h"
#include "platform/pc/keyboard.h"
#include "tests/support/power_on.h"

namespace host {
namespace {

std::vector<pc::ScriptKey> Script(const std::string& text) {
  std::vector<pc::ScriptKey> keys;
  std::string error;
  EXPECT_TRUE(common::ParseKeyScript(text, keys, error)) << error;
  return keys;
}

std::vector<int64_t> g_ended_ns;
void RecordFrameEnd(int64_t) { g_ended_ns.push_back(pc::ClockHostNanosNow()); }

using PauseTest = test_support::PowerOnTest;

TEST_F(PauseTest, TheKeyAfterPauseIsSwallowed) {
  pc::KeyboardUseScript(Script("pause@10,a@10,b@20,pause@30,pause@31,c@32,d@40"));
  // a ends the first pause; the second Pause while paused changes nothing,
  // and c ends it.
  EXPECT_EQ(pc::KeyboardRead(), 'b');
  EXPECT_EQ(pc::KeyboardRead(), 'd');
  EXPECT_FALSE(pc::ClockPaused());
}

TEST_F(PauseTest, PausedWaitsBlockInRealTimeAndTheClockStandsStill) {
  // Ten times the refresh rate: a frame is 1.4 ms, the pause 50 frames long.
  pc::ClockStart(pc::Pace::kRealTime, 10.0);
  pc::KeyboardUseScript(Script("pause@3,x@53,y@53"));
  g_ended_ns.clear();
  pc::ClockAddFrameEndHook(RecordFrameEnd);
  const int64_t start_ns = pc::ClockHostNanosNow();
  // As a program's retrace wait would: the clock must move through frame 8.
  pc::ClockWaitUntil(pc::ClockRetraceStart(8));
  const double frame_ns = 1e9 / (pc::kRefreshHz * 10.0);
  EXPECT_GE(pc::ClockHostNanosNow() - start_ns, static_cast<int64_t>((8 + 50) * frame_ns));
  // Frame 2 ended as retrace 3 began, with the Pause; frame 3 ended 50
  // frames of real time later.
  ASSERT_GE(g_ended_ns.size(), 4u);
  EXPECT_GE(g_ended_ns[3] - g_ended_ns[2], static_cast<int64_t>(50 * frame_ns));
  // Script frames count the clock's frames, which stood still meanwhile.
  EXPECT_EQ(pc::KeyboardRead(), 'y');
  EXPECT_GE(pc::ClockFrame(), 53);
}

TEST_F(PauseTest, APauseNothingCanEndLetsTheClockGoOn) {
  pc::ClockStart(pc::Pace::kRealTime, 10.0);
  pc::KeyboardUseScript(Script("pause@2"));
  pc::ClockWaitUntil(pc::ClockRetraceStart(6));
  EXPECT_FALSE(pc::ClockPaused());
  EXPECT_GE(pc::ClockFrame(), 6);
  EXPECT_TRUE(pc::KeyboardExhausted());
}

}  // namespace
}  // namespace host

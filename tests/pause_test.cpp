// The Pause key: it never reaches the buffer, it freezes the emulated clock,
// and the next key ends the pause and is swallowed, as a PC's BIOS does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/clock.h"
#include "platform/host/keyboard.h"
#include "platform/host/keys.h"

namespace host {
namespace {

std::vector<ScriptKey> Script(const std::string& text) {
  std::vector<ScriptKey> keys;
  std::string error;
  EXPECT_TRUE(ParseKeyScript(text, keys, error)) << error;
  return keys;
}

std::vector<int64_t> g_ended_ns;
void RecordFrameEnd(int64_t) { g_ended_ns.push_back(HostNanosNow()); }

TEST(PauseTest, ScriptNameAndTerminalSequence) {
  const std::vector<ScriptKey> keys = Script("a,PAUSE@9");
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_TRUE(IsPauseKey(keys[1].key));
  EXPECT_FALSE(IsPauseKey(keys[0].key));
  // Terminals that report every key send CSI 57362 u; other CSI u keys mean
  // nothing here.
  KeyDecoder decoder;
  DosKey out[KeyDecoder::kMaxOut];
  int count = 0;
  for (char c : std::string("\033[57362u")) count = decoder.Feed(static_cast<uint8_t>(c), out);
  ASSERT_EQ(count, 1);
  EXPECT_TRUE(IsPauseKey(out[0]));
  for (char c : std::string("\033[57363u")) count = decoder.Feed(static_cast<uint8_t>(c), out);
  EXPECT_EQ(count, 0);
}

TEST(PauseTest, TheKeyAfterPauseIsSwallowed) {
  ClockClearFrameEndHooks();
  ClockStart(Pace::kMax);
  KeyboardUseScript(Script("pause@10,a@10,b@20,pause@30,pause@31,c@32,d@40"));
  // a ends the first pause; the second Pause while paused changes nothing,
  // and c ends it.
  EXPECT_EQ(KeyboardRead(), 'b');
  EXPECT_EQ(KeyboardRead(), 'd');
  EXPECT_FALSE(ClockPaused());
  ClockClearFrameEndHooks();
}

TEST(PauseTest, PausedWaitsBlockInRealTimeAndTheClockStandsStill) {
  ClockClearFrameEndHooks();
  // Ten times the refresh rate: a frame is 1.4 ms, the pause 50 frames long.
  ClockStart(Pace::kRealTime, 10.0);
  KeyboardUseScript(Script("pause@3,x@53,y@53"));
  g_ended_ns.clear();
  ClockAddFrameEndHook(RecordFrameEnd);
  const int64_t start_ns = HostNanosNow();
  // As a program's retrace wait would: the clock must move through frame 8.
  ClockWaitUntil(RetraceStart(8));
  const double frame_ns = 1e9 / (kRefreshHz * 10.0);
  EXPECT_GE(HostNanosNow() - start_ns, static_cast<int64_t>((8 + 50) * frame_ns));
  // Frame 2 ended as retrace 3 began, with the Pause; frame 3 ended 50
  // frames of real time later.
  ASSERT_GE(g_ended_ns.size(), 4u);
  EXPECT_GE(g_ended_ns[3] - g_ended_ns[2], static_cast<int64_t>(50 * frame_ns));
  // Script frames count the clock's frames, which stood still meanwhile.
  EXPECT_EQ(KeyboardRead(), 'y');
  EXPECT_GE(ClockFrame(), 53);
  ClockClearFrameEndHooks();
}

TEST(PauseTest, APauseNothingCanEndLetsTheClockGoOn) {
  ClockClearFrameEndHooks();
  ClockStart(Pace::kRealTime, 10.0);
  KeyboardUseScript(Script("pause@2"));
  ClockWaitUntil(RetraceStart(6));
  EXPECT_FALSE(ClockPaused());
  EXPECT_GE(ClockFrame(), 6);
  EXPECT_TRUE(KeyboardExhausted());
  ClockClearFrameEndHooks();
}

}  // namespace
}  // namespace host

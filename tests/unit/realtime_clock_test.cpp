// The real-time clock over a host whose sleeps wake late: WaitRetrace must
// still see every retrace, one frame per call, and the frames must keep the
// 70.0863 Hz schedule on average. The host's time moves only while the
// clock sleeps, so a clock that polled the time instead of sleeping would
// never see it move.
#include <gtest/gtest.h>

#include "platform/pc/clock.h"
#include "tests/support/power_on.h"
#include "vga/vga.h"

using namespace pc;

namespace {

int64_t g_fake_ns = 0;
int64_t g_late_ns = 0;  // how late the next wake-up is
int g_sleeps = 0;
int g_calls_since_time_moved = 0;
bool g_spun = false;

// Looks at the host's time and sleeps that do not move it: more of them in
// a row than any wait needs is a clock spinning on the time.
constexpr int kSpinCalls = 10000;

void CountCall() {
  if (++g_calls_since_time_moved < kSpinCalls) return;
  // Let a spinning clock go on, one frame at a time; the test fails.
  g_spun = true;
  g_fake_ns += 14000000;
  g_calls_since_time_moved = 0;
}

int64_t FakeNow() {
  CountCall();
  return g_fake_ns;
}

void FakeSleepUntil(int64_t ns) {
  ++g_sleeps;
  const int64_t before_ns = g_fake_ns;
  if (ns > g_fake_ns) g_fake_ns = ns;
  g_fake_ns += g_late_ns;
  if (g_fake_ns != before_ns) {
    g_calls_since_time_moved = 0;
  } else {
    CountCall();
  }
}

class RealTimeClockTest : public test_support::PowerOnTest {
 protected:
  void SetUp() override {
    g_fake_ns = 1000000000;
    g_late_ns = 0;
    g_sleeps = 0;
    g_calls_since_time_moved = 0;
    g_spun = false;
    pc::ClockSetHostTime(FakeNow, FakeSleepUntil);
    PowerOn(pc::Pace::kRealTime);
  }
  void TearDown() override {
    PowerOnTest::TearDown();
    pc::ClockSetHostTime(nullptr, nullptr);
    EXPECT_FALSE(g_spun) << "the clock looked at the host's time over and over instead of sleeping";
    pc::ClockSetCatchUpLimit(0);
  }
};

constexpr double kFrameNs = 1e9 / pc::kRefreshHz;

TEST_F(RealTimeClockTest, LateWakeUpsMissNoRetraceAndKeepTheSchedule) {
  // Wake-ups from 0 to 3 ms late, far longer than the 64 us retrace.
  const int64_t start_ns = g_fake_ns;
  for (int64_t frame = 1; frame <= 700; ++frame) {
    g_late_ns = (frame * 7919) % 3000000;
    WaitRetrace();
    ASSERT_EQ(pc::ClockFrame(), frame) << "a retrace was missed";
  }
  const double mean_period_ns = static_cast<double>(g_fake_ns - start_ns) / 700;
  EXPECT_NEAR(mean_period_ns, kFrameNs, kFrameNs * 0.001);
  // A frame's wait sleeps for the edges of Input Status 1 it polls past, and
  // no more often.
  EXPECT_LE(g_sleeps, 700 * 2);
}

TEST_F(RealTimeClockTest, AStallLongerThanAFrameLosesFramesButKeepsTheSchedule) {
  for (int i = 0; i < 10; ++i) WaitRetrace();
  const int64_t start_ns = pc::ClockHostNanosAtDot(0);
  g_late_ns = 100000000;  // one wake-up 100 ms late: seven frames' worth
  WaitRetrace();
  g_late_ns = 0;
  // The frames of the stall went by: the clock stands where the schedule is,
  // and the program does not race through them afterwards.
  const int64_t frame = pc::ClockFrame();
  EXPECT_GE(frame, 10 + 7);
  WaitRetrace();
  EXPECT_EQ(pc::ClockFrame(), frame + 1);
  EXPECT_EQ(pc::ClockHostNanosAtDot(0), start_ns) << "the schedule moved";
  // It slept until the next retrace of the schedule, or up to 1.5 ms before.
  const int64_t early_ns = pc::ClockHostNanosAtDot(pc::ClockRetraceStart(frame + 1)) - g_fake_ns;
  EXPECT_GE(early_ns, 0) << "late";
  EXPECT_LE(early_ns, 1500000) << "too early";
}

TEST_F(RealTimeClockTest, OnTimeWakeUpsReturnAtEachScheduledRetraceOrJustBefore) {
  // The clock may run up to 1.5 ms ahead rather than sleep for the last few
  // lines before a retrace; it is never late.
  for (int64_t frame = 1; frame <= 5; ++frame) {
    WaitRetrace();
    EXPECT_EQ(pc::ClockFrame(), frame);
    const int64_t early_ns = pc::ClockHostNanosAtDot(pc::ClockRetraceStart(frame)) - g_fake_ns;
    EXPECT_GE(early_ns, 0) << "late";
    EXPECT_LE(early_ns, 1500000) << "too early";
  }
}

// A host that wakes only at its monitor's refresh, 60 Hz, as a browser
// does: with a catch-up limit above that period every frame still ends, one
// WaitRetrace each, and the 70 Hz schedule holds.
int64_t g_refresh_ns = 0;
void SleepToNextRefresh(int64_t ns) {
  const int64_t period_ns = 1000000000 / 60;
  g_fake_ns = ((ns - g_refresh_ns + period_ns - 1) / period_ns) * period_ns + g_refresh_ns;
  g_calls_since_time_moved = 0;
}

TEST_F(RealTimeClockTest, WakesAtASlowerMonitorsRefreshCatchUpEveryFrame) {
  for (const bool limit : {false, true}) {
    g_fake_ns = g_refresh_ns = 1000000000;
    pc::ClockSetHostTime(FakeNow, SleepToNextRefresh);
    pc::ClockSetCatchUpLimit(limit ? 250000000 : 0);
    pc::ClockStart(pc::Pace::kRealTime);
    const int64_t start_ns = g_fake_ns;
    int64_t frame = 0;
    bool every_frame = true;
    for (int i = 1; i <= 700; ++i) {
      WaitRetrace();
      every_frame = every_frame && pc::ClockFrame() == ++frame;
      frame = pc::ClockFrame();
    }
    const double seconds = static_cast<double>(g_fake_ns - start_ns) / 1e9;
    if (limit) {
      EXPECT_TRUE(every_frame) << "a frame was lost";
      EXPECT_NEAR(seconds, 700 / pc::kRefreshHz, 1.0 / 60 + 0.001);
    } else {
      // Allowing only one frame, the wakes that come over a frame late lose
      // frames: the reason for the limit.
      EXPECT_FALSE(every_frame);
    }
  }
}

TEST_F(RealTimeClockTest, ASpeedChangeGoesOnFromWhereTheClockStands) {
  for (int i = 0; i < 10; ++i) WaitRetrace();
  const int64_t dot = pc::ClockNow();
  const int64_t changed_ns = g_fake_ns;
  pc::ClockChangeSpeed(pc::Pace::kRealTime, 0.5);
  EXPECT_EQ(pc::ClockFrame(), 10) << "no frame ends at the change";
  // From there, frames take twice as long.
  const int64_t retrace_ns = pc::ClockHostNanosAtDot(pc::ClockRetraceStart(11));
  EXPECT_NEAR(static_cast<double>(retrace_ns - changed_ns),
              static_cast<double>(pc::ClockRetraceStart(11) - dot) * 2 / (pc::kDotClockHz / 1e9), 20000.0);
  WaitRetrace();
  const int64_t at_11 = g_fake_ns;
  WaitRetrace();
  EXPECT_NEAR(static_cast<double>(g_fake_ns - at_11), 2 * kFrameNs, 20000.0);
  // To maximum speed and back: no time passes for a wait at maximum speed.
  pc::ClockChangeSpeed(pc::Pace::kMax, 1.0);
  const int64_t before_ns = g_fake_ns;
  for (int i = 0; i < 100; ++i) WaitRetrace();
  EXPECT_EQ(pc::ClockFrame(), 112);
  EXPECT_LT(g_fake_ns - before_ns, 10000000);
  pc::ClockChangeSpeed(pc::Pace::kRealTime, 1.0);
  const int64_t back_ns = g_fake_ns;
  WaitRetrace();
  EXPECT_EQ(pc::ClockFrame(), 113);
  EXPECT_LE(static_cast<double>(g_fake_ns - back_ns), kFrameNs + 20000);
}

}  // namespace

// The recorder driven directly, without the program around it: the clock
// and the adapter are set by hand and the recording read back.
#include <gtest/gtest.h>
#include <math.h>

#include <map>
#include <string>
#include <vector>

#include "platform/host/capture/recorder.h"
#include "platform/pc/adapter.h"
#include "platform/pc/clock.h"
#include "tests/support/animation.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

using namespace test_support;

namespace {

// The host's time for the real-time clock, which a sleep moves on at once.
int64_t g_fake_ns = 1000000000;
int64_t FakeNow() { return g_fake_ns; }
void FakeSleepUntil(int64_t ns) {
  if (ns > g_fake_ns) g_fake_ns = ns;
}

// The recorder beside a real-time clock over that host's time.
class RecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::AdapterReset();
    pc::ClockSetHostTime(FakeNow, FakeSleepUntil);
  }
  void TearDown() override {
    pc::ClockClearFrameEndHooks();
    pc::ClockSetHostTime(nullptr, nullptr);
  }

  // A recording into `name` in a folder of its own, the clock started in
  // real time and the adapter in mode 13h.
  void StartRecording(const std::string& name) {
    ASSERT_TRUE(folder_.ok());
    target_ = folder_.Path(name);
    std::string error;
    ASSERT_TRUE(host::RecorderOpen(target_, false, 0, -1, error)) << error;
    pc::ClockStart(pc::Pace::kRealTime);
    pc::g_adapter.mode = 0x13;
  }

  // The clock paused while `ns` of the host's time pass.
  static void PauseFor(int64_t ns) {
    pc::ClockPause();
    g_fake_ns += ns;
    pc::ClockResume();
  }

  TempFolder folder_;
  std::string target_;
};

#ifdef PALETTE_DEMO_HAVE_WEBP_DEMUX
int64_t FrameStartMs(int64_t frame) { return llround(static_cast<double>(frame) * 1000.0 / pc::kRefreshHz); }
#endif

// In real time a pause shows as a longer frame: the recording is what the
// user saw. The clock is driven directly, in a picture that never changes.
TEST_F(RecorderTest, PauseLengthensTheFrameShown) {
#ifndef PALETTE_DEMO_HAVE_WEBP_DEMUX
  GTEST_SKIP() << "WebP recording or libwebp's demuxer is not built in";
#else
  ASSERT_NO_FATAL_FAILURE(StartRecording("pause.webp"));
  pc::g_adapter.dac[1][0] = 63;
  pc::g_adapter.dac[2][1] = 63;
  pc::ClockWaitUntil(pc::ClockRetraceStart(3));
  pc::g_adapter.vram[0] = 1;  // frames 3-5 differ from 0-2
  ++pc::g_adapter.vram_generation;
  pc::ClockWaitUntil(pc::ClockRetraceStart(3) + 1000);
  PauseFor(300000000);  // 300 ms
  pc::ClockWaitUntil(pc::ClockRetraceStart(6));
  pc::g_adapter.vram[0] = 2;  // and frames 6-7 from those
  ++pc::g_adapter.vram_generation;
  pc::ClockWaitUntil(pc::ClockRetraceStart(8));
  host::RecorderClose();

  const std::vector<AnimationFrame> frames = DecodeWebp(target_);
  ASSERT_EQ(frames.size(), 3u);
  // The frames before the pause end on the 70 Hz grid, at frame 3; the
  // paused host time, 300 ms, is in the frames after it.
  EXPECT_EQ(frames[0].end_ms, FrameStartMs(3));
  EXPECT_EQ(frames.back().end_ms - FrameStartMs(8), 300);
#endif
}

// In a video every frame is a picture at its frame's time; a pause moves the
// frames after it by whole frames, so the frame shown lasts longer.
TEST_F(RecorderTest, PauseLeavesAGapOfWholeFramesInAVideo) {
#ifndef PALETTE_DEMO_HAVE_FFMPEG
  GTEST_SKIP() << "video recording is not built in";
#else
  if (!HaveTool("ffprobe")) GTEST_SKIP() << "ffprobe (Debian: ffmpeg) is not installed";
  ASSERT_NO_FATAL_FAILURE(StartRecording("pause.mkv"));
  pc::ClockWaitUntil(pc::ClockRetraceStart(3) + 1000);
  PauseFor(300000000);  // 300 ms
  pc::ClockWaitUntil(pc::ClockRetraceStart(8));
  host::RecorderClose();

  // Frames 0 to 7, one frame apart but for one gap after frame 3 of the
  // paused time: 300 ms is 21 frames.
  const VideoProbe probe = ProbeVideo(target_);
  ASSERT_EQ(probe.times_s.size(), 8u);
  int gaps = 0;
  for (size_t n = 1; n < probe.times_s.size(); ++n) {
    const int64_t step = llround((probe.times_s[n] - probe.times_s[n - 1]) * pc::kRefreshHz);
    if (step == 1) continue;
    ++gaps;
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(step - 1, 21);
  }
  EXPECT_EQ(gaps, 1);
  EXPECT_NEAR(probe.duration_s, probe.times_s.back() + 1 / pc::kRefreshHz, 0.001);
#endif
}

// H.264 on several cores is encoded in stretches of 128 frames, by several
// encoders at once, and the decoding times of each stretch's first pictures
// come from the frames before it. Pauses on either side of the first
// stretch's end leave gaps there: every frame is still in the file, at its
// time, and in order. (On fewer than four cores one encoder takes it all.)
TEST_F(RecorderTest, GapsWhereTheMp4sStretchesMeet) {
#ifndef PALETTE_DEMO_HAVE_FFMPEG
  GTEST_SKIP() << "video recording is not built in";
#else
  if (!HaveTool("ffprobe")) GTEST_SKIP() << "ffprobe (Debian: ffmpeg) is not installed";
  ASSERT_NO_FATAL_FAILURE(StartRecording("gaps.mp4"));
  // A pause lengthens the frame it is in: frames 127 to 129, around the
  // start of the second stretch (frame 128), last 2, 11 and 4 frames.
  const std::map<int64_t, int64_t> paused = {{127, 1}, {128, 10}, {129, 3}};
  for (const auto& [frame, frames] : paused) {
    pc::ClockWaitUntil(pc::ClockRetraceStart(frame) + 1000);
    PauseFor(llround(static_cast<double>(frames) * 1e9 / pc::kRefreshHz));
  }
  pc::ClockWaitUntil(pc::ClockRetraceStart(160));
  host::RecorderClose();

  const VideoProbe probe = ProbeVideo(target_);
  ASSERT_EQ(probe.pts.size(), 160u);
  for (size_t n = 1; n < probe.pts.size(); ++n) {
    const auto pause = paused.find(static_cast<int64_t>(n) - 1);
    const int64_t frames = 1 + (pause == paused.end() ? 0 : pause->second);
    ASSERT_EQ(probe.pts[n] - probe.pts[n - 1], frames * 1796) << "frame " << n;
  }
#endif
}

}  // namespace

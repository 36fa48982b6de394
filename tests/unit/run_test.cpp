// The run on its own stack: every frame reached by going straight there from
// power-on, by steps forward, by steps back and by stage is byte for byte the
// frame a run with the same keys shows at maximum speed, graphics and text
// (the cursor's phase included); a run taken over after going back is the
// run typed that way; going back leaks nothing.
#include <gtest/gtest.h>
#include <malloc.h>

#include <map>
#include <string>
#include <vector>

#include "platform/common/activity_view.h"
#include "platform/common/key_script_parser.h"
#include "platform/common/snapshot_bytes.h"
#include "platform/pc/activity.h"
#include "platform/pc/adapter.h"
#include "platform/pc/bios.h"
#include "platform/pc/clock.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/pc/run.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// The first key at 10 leaves the intro up for frames 0-9; the cycling ends
// at 400, the fade-in at 464, the fade-out runs from 600 to 664, and the
// closing text waits for its key from 710.
const char kKeys[] = "a@10,b@400,c@600,d@700,enter@800";

// Across the text-to-graphics switch, the fan, the cycling, the blackout and
// the noise, inside both fades, the closing text waiting for its key with
// the cursor on and off.
const int64_t kFrames[] = {5, 9, 10, 11, 150, 350, 399, 400, 401, 402, 430, 500, 632, 680, 709, 710, 720, 729, 745};

std::vector<pc::ScriptKey> Keys(const std::string& text) {
  std::vector<pc::ScriptKey> keys;
  std::string error;
  EXPECT_TRUE(common::ParseKeyScript(text, keys, error)) << error;
  return keys;
}

// The frame as --snapshot writes it: the PNG, and the text rows on a text screen.
std::string Picture(int64_t frame) {
  std::string png, text;
  common::SnapshotBytes("frame.png", frame, png);
  if (common::SnapshotBytes("frame.txt", frame, text)) png += text;
  return png;
}

std::map<int64_t, std::string> g_seen;
std::vector<int64_t> g_wanted;

void Keep(int64_t frame) {
  for (int64_t wanted : g_wanted) {
    if (wanted == frame) g_seen[frame] = Picture(frame);
  }
}

// Power-on as the program does it, the keys as its --keys.
void PowerOn(const std::string& keys) {
  pc::ClockClearFrameEndHooks();
  pc::BiosClearModeSetHooks();
  pc::MachineReset();
  pc::ClockStart(pc::Pace::kMax);
  pc::KeyboardUseScript(Keys(keys));
  pc::RunSetFront({nullptr});
}

// The frames a straight run with `keys` shows, as --snapshot takes them.
std::map<int64_t, std::string> StraightRun(const std::string& keys, const std::vector<int64_t>& frames) {
  PowerOn(keys);
  g_seen.clear();
  g_wanted = frames;
  pc::ClockAddFrameEndHook(Keep);
  pc::RunStart(pc::Pace::kMax, 1.0);
  EXPECT_TRUE(pc::RunEnded());
  pc::ClockClearFrameEndHooks();
  return g_seen;
}

class RunTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    straight_ = new std::map<int64_t, std::string>(
        StraightRun(kKeys, std::vector<int64_t>(std::begin(kFrames), std::end(kFrames))));
  }
  static void TearDownTestSuite() { delete straight_; }
  void TearDown() override { pc::ClockClearFrameEndHooks(); }

  // Stands at `frame` and checks it against the straight run's.
  static void Check(int64_t frame, const char* how) {
    ASSERT_TRUE(pc::RunGoTo(frame)) << how << " " << frame;
    EXPECT_EQ(pc::RunFrame(), frame) << how;
    EXPECT_TRUE(pc::ClockPaused()) << how;
    EXPECT_TRUE(Picture(frame) == straight_->at(frame)) << how << ": frame " << frame << " differs";
  }

  static std::map<int64_t, std::string>* straight_;
};

std::map<int64_t, std::string>* RunTest::straight_ = nullptr;

TEST_F(RunTest, EveryWayToAFrameShowsTheFrameOfTheStraightRun) {
  ASSERT_EQ(straight_->size(), std::size(kFrames));
  // Straight there from power-on, each time a new run.
  for (int64_t frame : kFrames) {
    PowerOn(kKeys);
    ASSERT_TRUE(pc::RunStart(pc::Pace::kMax, 1.0, frame));
    Check(frame, "opened at");
  }
  // One step forward from the frame before, and one back from the frame after.
  PowerOn(kKeys);
  ASSERT_TRUE(pc::RunStart(pc::Pace::kMax, 1.0, 1));
  for (int64_t frame : kFrames) {
    ASSERT_TRUE(pc::RunGoTo(frame - 1));
    Check(frame, "a step forward to");
    ASSERT_TRUE(pc::RunGoTo(frame + 1));
    Check(frame, "a step back to");
  }
  // On through the run from frame to frame, then back from the end.
  for (int64_t frame : kFrames) Check(frame, "on to");
  for (size_t i = std::size(kFrames); i-- > 0;) Check(kFrames[i], "back to");
}

TEST_F(RunTest, StepsByStageStopAtEachStagesFirstFrame) {
  // Run to the end of the closing text once, so that every frame is kept.
  PowerOn(kKeys);
  ASSERT_TRUE(pc::RunStart(pc::Pace::kMax, 1.0, 790));
  std::vector<int64_t> forward, back;
  for (int64_t frame = 5; (frame = common::StageChange(frame, 1)) >= 0 && frame <= 790;) forward.push_back(frame);
  for (int64_t frame = 790; (frame = common::StageChange(frame, -1)) >= 0;) back.push_back(frame);
  // The switch to graphics at the first key; the black palette and the noise
  // in the frame after the second, the closing text after the fourth.
  ASSERT_GE(forward.size(), 4u);
  EXPECT_EQ(forward.front(), 10);  // then the fan from 11, the cycling from 331
  EXPECT_NE(std::find(forward.begin(), forward.end(), 401), forward.end());
  EXPECT_NE(std::find(forward.begin(), forward.end(), 701), forward.end());
  // Back, the same changes in the other order, and frame 0.
  EXPECT_EQ(back.back(), 0);
  for (int64_t frame : forward) EXPECT_NE(std::find(back.begin(), back.end(), frame), back.end()) << frame;
  // Each stage's first frame, reached by a step of a stage, is the straight run's.
  const std::map<int64_t, std::string> straight = StraightRun(kKeys, forward);
  PowerOn(kKeys);
  ASSERT_TRUE(pc::RunStart(pc::Pace::kMax, 1.0, 790));
  for (size_t i = forward.size(); i-- > 0;) {
    const int64_t frame = common::StageChange(pc::RunFrame(), -1);
    ASSERT_EQ(frame, forward[i]);
    ASSERT_TRUE(pc::RunGoTo(frame));
    EXPECT_TRUE(Picture(frame) == straight.at(frame)) << "stage at " << frame;
  }
  for (int64_t frame : forward) {
    if (frame <= pc::RunFrame()) continue;
    ASSERT_EQ(common::StageChange(pc::RunFrame(), 1), frame);
    ASSERT_TRUE(pc::RunGoTo(frame));
    EXPECT_TRUE(Picture(frame) == straight.at(frame)) << "stage at " << frame;
  }
  // Past the frames the run has had, it goes on unseen to the next stage.
  PowerOn(kKeys);
  ASSERT_TRUE(pc::RunStart(pc::Pace::kMax, 1.0, 350));
  EXPECT_EQ(common::StageChange(350, 1), -1);
  for (int64_t frame : {int64_t{401}, int64_t{402}, int64_t{466}}) {
    ASSERT_TRUE(pc::RunGoToNextStage());
    EXPECT_EQ(pc::RunFrame(), frame);
    EXPECT_TRUE(Picture(frame) == straight.at(frame)) << "stage at " << frame;
  }
}

// The frames shown again, as the window shows them; a key typed at frame
// 260, pushed as the window pushes the keys of its events there.
std::map<int64_t, std::string> g_shown;
void KeepShown(int64_t frame) {
  if (frame == 300 || frame == 332 || frame == 333 || frame == 345) g_shown[frame] = Picture(frame);
  if (frame == 259) pc::KeyboardPush(pc::CharKey('x'));
}

TEST_F(RunTest, AKeyAfterGoingBackTakesTheRunOverAsIfTypedThere) {
  // Gone back from the cycling at 350 to the fan at 250, a key typed at 260
  // ends the cycling as soon as the fan is done (331), not at 400: the later
  // keys are gone.
  PowerOn(kKeys);
  g_shown.clear();
  pc::RunSetFront({KeepShown});
  ASSERT_TRUE(pc::RunStart(pc::Pace::kMax, 1.0, 350));
  ASSERT_TRUE(pc::RunGoTo(250));
  pc::RunGoOn();
  // The fade-in then waits for a key that no one gives.
  EXPECT_TRUE(pc::RunEnded());
  EXPECT_EQ(pc::RunStatus(), pc::kEndNoMoreKeys);
  const std::vector<pc::ScriptKey>& keys = pc::KeyboardRunKeys();
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[1].key.codes[0], 'x');
  EXPECT_EQ(keys[1].frame, 331);  // taken there
  const std::map<int64_t, std::string> typed = StraightRun("a@10,x@260", {300, 332, 333, 345});
  ASSERT_EQ(g_shown.size(), 4u);
  for (const auto& frame : typed) EXPECT_TRUE(g_shown.at(frame.first) == frame.second) << frame.first;
  pc::RunSetFront({nullptr});
}

// The F12 view's timeline of the whole run: the frame on the screen marked,
// the noise's whole picture a full bar, the stages named over their ticks.
TEST_F(RunTest, TheTimelineShowsTheWholeRunAndTheFrameOnTheScreen) {
  PowerOn(kKeys);
  ASSERT_TRUE(pc::RunStart(pc::Pace::kMax, 1.0, 799));
  ASSERT_TRUE(pc::RunGoTo(350));
  // One column a frame: 800 columns.
  const int width = 800, height = common::kTimelineHeight;
  const common::ActivityColours colours = {0, 1, 2, 3, 4, 5, 6};
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 99);
  common::DrawRunTimeline(pc::RunFrame(), colours, pixels.data(), width, height, width);
  auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; };
  const int top = 18, bars = height - top, upper = (bars - 1) / 2;
  for (int y = top; y < height; ++y) EXPECT_EQ(at(350, y), colours.text) << "the mark, row " << y;
  // The noise (frame 401) fills the pixels' bar; the cycling draws none.
  EXPECT_EQ(at(401, top + upper / 2), colours.pixels);
  EXPECT_EQ(at(360, top + upper - 2), colours.background);
  EXPECT_EQ(at(360, height - 5), colours.written);
  // A stage's name starts at its first frame: text over the noise's tick.
  bool named = false;
  for (int y = 0; y < 16; ++y) named = named || at(401, y) == colours.text || at(402, y) == colours.text;
  EXPECT_TRUE(named) << "no name over the noise";
  EXPECT_EQ(at(401, top), colours.axis) << "no tick where the stage changes";
  EXPECT_STREQ(common::StageName(pc::ActivityStageOf(401)), "noise");
  EXPECT_STREQ(common::StageName(pc::ActivityStageOf(360)), "cycling");
  EXPECT_STREQ(common::StageName(pc::ActivityStageOf(430)), "fade");
  EXPECT_STREQ(common::StageName(pc::ActivityStageOf(200)), "fan");
  EXPECT_STREQ(common::StageName(pc::ActivityStageOf(750)), "wait");
}

size_t AllocatedBytes() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

TEST_F(RunTest, AThousandSeeksLeaveMemoryWhereItWas) {
  PowerOn(kKeys);
  ASSERT_TRUE(pc::RunStart(pc::Pace::kMax, 1.0, 720));
  ASSERT_TRUE(pc::RunGoTo(10));
  ASSERT_TRUE(pc::RunGoTo(720));
  const size_t before = AllocatedBytes();
  const int64_t frames[] = {10, 100, 330, 400, 700, 720};
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(pc::RunGoTo(frames[(i * 5) % 6]));
  ASSERT_TRUE(pc::RunGoTo(720));
  EXPECT_LE(AllocatedBytes(), before + 4096) << "from " << before;
}

}  // namespace

// --pause-at: the run opened paused at a frame is the --speed=max run's
// frame byte for byte, whatever the frame; with no display to end the pause
// it goes on to the end of the same run, having printed nothing of what came
// before that frame; a frame that is not a number is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"

using namespace test_support;

namespace {

const char kKeys[] = "--keys=a@10,b@400,c@600,d@700,enter@800";

TEST(PauseAtTest, TheFrameOpenedAtIsTheStraightRunsAndTheRunGoesOnFromIt) {
  TempFolder folder;
  ASSERT_TRUE(folder.ok());
  // The intro, the fan, the noise, inside the fade-out, the closing text.
  const int64_t frames[] = {5, 150, 401, 632, 720};
  std::vector<std::string> straight = {"--speed=max", "--display=none", kKeys};
  for (int64_t frame : frames) {
    const std::string name = std::to_string(frame);
    straight.push_back("--snapshot=" + name + ":" + folder.Path(name + ".png"));
    straight.push_back("--snapshot=" + name + ":" + folder.Path(name + ".txt"));
  }
  const ProgramRun reference = RunProgram(straight);
  ASSERT_EQ(reference.status, 13) << reference.err;
  for (int64_t frame : frames) {
    const std::string name = std::to_string(frame);
    const ProgramRun run = RunProgram({"--speed=max", "--display=none", kKeys, "--pause-at=" + name,
                                       "--snapshot=" + name + ":" + folder.Path("paused.png")});
    EXPECT_EQ(run.status, 13) << frame << ": " << run.err;
    EXPECT_TRUE(ReadFile(folder.Path("paused.png")) == ReadFile(folder.Path(name + ".png"))) << "frame " << frame;
    // The text written before the frame is not printed again.
    EXPECT_EQ(run.out.find("This program"), std::string::npos) << frame;
    EXPECT_EQ(run.out.find("All done.") != std::string::npos, frame < 701) << frame;
  }
}

TEST(PauseAtTest, AFrameThatIsNotANumberIsRefused) {
  for (const char* value : {"--pause-at=", "--pause-at=x", "--pause-at=-3", "--pause-at=1234567890123"}) {
    const ProgramRun run = RunProgram({"--display=none", kKeys, value});
    EXPECT_EQ(run.status, 64) << value;
    EXPECT_NE(run.err.find("--pause-at"), std::string::npos) << value << ": " << run.err;
  }
}

}  // namespace

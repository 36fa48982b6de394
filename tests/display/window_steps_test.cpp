// Stepping in the window, on a private Xvfb screen: a run opened paused at a
// frame (--pause-at), the step keys typed at the window with xdotool, and
// each frame reached saved with Ctrl+F5; every file is byte for byte the
// --snapshot of a --speed=max run with the same keys. Across the switch to
// graphics, through the cycling, at the noise, inside the fades, on the
// closing text waiting for its key (the cursor on and off). Then Resume
// plays the same run on: its later keys stay.
#include <gtest/gtest.h>

#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/xvfb.h"

using namespace test_support;

namespace {

const std::string kLeaks =
    "LSAN_OPTIONS=suppressions=" + SourcePath("tests/third-party.supp") + ":print_suppressions=0";
constexpr int kReactMs = 15000;

// The first key at 10 leaves the intro up for frames 0-9 (the cursor on in
// 0-7); the cycling ends at 400, the fade-in runs to 465, the fade-out from
// 601 to 664, and the closing text waits for its key from 701.
const char kKeys[] = "--keys=a@10,b@400,c@600,d@700,enter@800";

struct Step {
  std::vector<std::string> keys;  // xdotool's names, typed in order
  int64_t frame;                  // where they lead
};

class WindowStepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef PALETTE_DEMO_HAVE_SDL
    GTEST_SKIP() << "the program is built without SDL2, so without the window";
#endif
    for (const char* tool : {"Xvfb", "xdotool"}) {
      if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed; the window is not tested";
    }
    ASSERT_TRUE(screen_.Start()) << "Xvfb did not start";
    ASSERT_TRUE(folder_.ok());
  }

  // The straight run's frames, as --snapshot writes them.
  void Snapshots(const std::vector<Step>& steps) {
    std::vector<std::string> args = {"--speed=max", "--display=none", kKeys};
    std::set<int64_t> frames;
    for (const Step& step : steps) frames.insert(step.frame);
    for (int64_t frame : frames) args.push_back("--snapshot=" + std::to_string(frame) + ":" + folder_.Path(Name(frame)));
    const ProgramRun run = RunProgram(args);
    ASSERT_EQ(run.status, 13) << run.err;
  }

  static std::string Name(int64_t frame) { return "straight-" + std::to_string(frame) + ".png"; }

  std::string Xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), {"env", "DISPLAY=" + screen_.display(), "xdotool"});
    RunOptions options;
    options.timeout_ms = 10000;
    return RunProcess(args, options).out;
  }

  void Start(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {ProgramPath(), "--display=window", kKeys};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_TRUE(program_.Start(argv, {"DISPLAY=" + screen_.display(), "SDL_VIDEODRIVER=x11", "WAYLAND_DISPLAY", kLeaks},
                               folder_.path(), true));
    ASSERT_TRUE(WaitFor(
        [&] {
          window_ = Xdotool({"search", "--name", "^palette-demo$"});
          while (!window_.empty() && (window_.back() == '\n' || window_.back() == ' ')) window_.pop_back();
          return !window_.empty();
        },
        10000))
        << "no window appeared: " << program_.Err();
  }

  // Types `keys`, then Ctrl+F5: the bytes of the file it saves.
  std::string Save(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"key", "--window", window_};
    args.insert(args.end(), keys.begin(), keys.end());
    args.push_back("ctrl+F5");
    Xdotool(args);
    char name[32];
    snprintf(name, sizeof name, "palette-demo-%03d.png", ++saved_);
    EXPECT_TRUE(WaitFor([&] { return Exists(folder_.Path(name)); }, kReactMs)) << "Ctrl+F5 saved nothing";
    return ReadFile(folder_.Path(name));
  }

  // Opens the run paused at `frame`, then takes each step and saves what it
  // shows; each saved frame against the straight run's.
  void Walk(int64_t frame, const std::vector<Step>& steps) {
    ASSERT_NO_FATAL_FAILURE(Snapshots(steps));
    ASSERT_NO_FATAL_FAILURE(Start({"--pause-at=" + std::to_string(frame)}));
    for (const Step& step : steps) {
      EXPECT_TRUE(Save(step.keys) == ReadFile(folder_.Path(Name(step.frame))))
          << "frame " << step.frame << ", reached by " << step.keys.size() << " keys, differs from the straight run's";
    }
  }

  VirtualScreen screen_;
  TempFolder folder_;
  Child program_;
  std::string window_;
  int saved_ = 0;
};

TEST_F(WindowStepsTest, FromTheIntroOnAndBackAcrossTheSwitchAndBetweenTheStages) {
  ASSERT_NO_FATAL_FAILURE(Walk(5, {
                                      {{}, 5},
                                      {{"Right", "period", "Right", "period"}, 9},  // the cursor off
                                      {{"Right"}, 10},                             // graphics
                                      {{"Left"}, 9},                               // and back
                                      {{"shift+Right"}, 10},
                                      {{"shift+Right", "shift+Right"}, 331},  // past the fan to the cycling
                                      {{"shift+period"}, 401},                // the noise, behind the black
                                      {{"Right", "Right", "Right", "period"}, 405},  // inside the fade-in
                                      {{"shift+Left"}, 402},
                                      {{"shift+comma"}, 401},
                                      {{"comma", "Left"}, 399},  // the last of the cycling
                                  }));
  // Pause ends with a key, swallowed; the run goes on with its own keys to
  // the last one's status.
  Xdotool({"key", "--window", window_, "space"});
  EXPECT_EQ(program_.Wait(30000), 13) << program_.Err();
}

TEST_F(WindowStepsTest, OnTheClosingTextThatWaitsForItsKey) {
  ASSERT_NO_FATAL_FAILURE(Walk(720, {
                                        {{}, 720},
                                        {{"period", "period", "period", "period", "period", "period", "period",
                                          "period", "period"},
                                         729},  // the cursor off
                                        {{"Left"}, 728},
                                        {{"shift+Left"}, 702},  // the wait's first frame
                                        {{"shift+Left"}, 701},  // the closing text written
                                        {{"Left"}, 700},        // the fade-out's last frame
                                    }));
  Xdotool({"key", "--window", window_, "space"});
  EXPECT_EQ(program_.Wait(30000), 13) << program_.Err();
}

// The window's Pause in a run of --keys: the steps work there too, and a
// key ends the pause.
TEST_F(WindowStepsTest, PauseInAScriptedRunStepsAndAKeyEndsIt) {
  ASSERT_NO_FATAL_FAILURE(Start({}));
  // In the fan: the intro's key is at 10, the fan takes 4.6 s.
  usleep(1500000);
  // (The frame the pause stood at live may differ from the run its keys
  // make where the host was late; the frames stepped to are that run's.)
  Save({"Pause"});
  const std::string back = Save({"Left"}), on = Save({"period"});
  EXPECT_FALSE(back == on) << "a step back and on showed the same frame";
  EXPECT_TRUE(Save({"Left"}) == back) << "the same frame reached twice differs";
  Xdotool({"key", "--window", window_, "space"});
  EXPECT_EQ(program_.Wait(30000), 13) << program_.Err();
}

}  // namespace

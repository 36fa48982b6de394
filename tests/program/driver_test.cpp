// The whole program, run headless at maximum speed with key scripts: its
// output byte for byte, its exit status, its refusals, and snapshots of the
// graphics part and the text screens against committed golden files.
//
// PALETTE_DEMO_REGENERATE_GOLDEN=1 rewrites the golden files instead of
// comparing with them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/png_reader.h"
#include "tests/support/process.h"

using namespace test_support;

namespace {

const std::string kGolden = SourcePath("tests/golden/");

// Keys at the frames the benchmark uses: the cycling ends at 400, the fade-in
// at 464, the fade-out starts at 600 and ends at 664.
const char kScript[] = "--keys=a,b@400,c@600,d@700,enter@800";

bool Regenerating() {
  const char* flag = getenv("PALETTE_DEMO_REGENERATE_GOLDEN");
  return flag && *flag == '1';
}

void CompareWithGolden(const std::string& actual, const std::string& name) {
  if (Regenerating()) {
    WriteFile(kGolden + name, actual);
    return;
  }
  const std::string expected = ReadFile(kGolden + name);
  ASSERT_FALSE(expected.empty()) << "no golden file " << name;
  EXPECT_TRUE(actual == expected) << name << " differs from its golden file";
}

TEST(DriverTest, OutputIsExactlyTheTwoScreens) {
  const ProgramRun run = RunProgram({"--speed=max", "--display=none", kScript});
  EXPECT_EQ(run.status, 13);
  EXPECT_EQ(run.err, "");
  CompareWithGolden(run.out, "output.txt");
  // Both prompts stand at the end of their row, and no row of either screen
  // (the closing one starts on a cleared screen) wraps at 80 columns.
  const std::string prompt = "\n\n\nHit any key to continue ...";
  const size_t closing = run.out.find(prompt);
  ASSERT_NE(closing, std::string::npos);
  EXPECT_EQ(run.out.substr(closing + prompt.size(), 10), "All done. ");
  EXPECT_EQ(run.out.substr(run.out.size() - 26), "\n\n\nHit any key to exit ...");
  for (const std::string screen :
       {run.out.substr(0, closing + prompt.size()), run.out.substr(closing + prompt.size())}) {
    size_t start = 0;
    while (start < screen.size()) {
      size_t end = screen.find('\n', start);
      if (end == std::string::npos) end = screen.size();
      EXPECT_LT(end - start, 80u) << screen.substr(start, end - start);
      start = end + 1;
    }
  }
  EXPECT_EQ(run.out.find('\r'), std::string::npos);
}

TEST(DriverTest, ExitStatusIsTheLastKeysCode) {
  const struct {
    const char* last;
    int status;
  } cases[] = {{"enter", 13}, {"esc", 27}, {"f1", 0}, {"ctrl-c", 3}, {"#200", 200}};
  for (const auto& c : cases) {
    const std::string script = std::string("--keys=a,b@400,c,d,") + c.last;
    const ProgramRun run = RunProgram({"--speed=max", "--display=none", script});
    EXPECT_EQ(run.status, c.status) << c.last << ": " << run.err;
  }
}

TEST(DriverTest, AKeyWithoutCharacterCodeCountsAsTwoReads) {
  // F1 is 0 then 59: the read after the fade-out takes the 0, the exit
  // prompt's read the 59.
  const ProgramRun run = RunProgram({"--speed=max", "--display=none", "--keys=a,b@400,c,f1"});
  EXPECT_EQ(run.status, 59) << run.err;
}

TEST(DriverTest, KeysFromAStreamArePressedAtFrameZero) {
  // All five keys wait from the start: the polling loop ends before its first
  // rotation and every later read returns at once.
  const ProgramRun run = RunProgram({"--speed=max", "--display=none"}, "abcd\033");
  EXPECT_EQ(run.status, 27) << run.err;
  CompareWithGolden(run.out, "output.txt");
}

TEST(DriverTest, WhenTheKeysRunOutTheProgramSaysSo) {
  const struct {
    std::vector<std::string> args;
    std::string input;
  } cases[] = {
      {{"--speed=max", "--display=none", "--keys=a,b@400"}, ""},
      {{"--speed=max", "--display=none", "--keys=a"}, ""},  // used up in the polling loop
      {{"--speed=max", "--display=none", "--keys="}, ""},
      {{"--speed=max", "--display=none"}, "ab"},
      {{"--speed=max", "--display=none"}, ""},
  };
  for (const auto& c : cases) {
    const ProgramRun run = RunProgram(c.args, c.input, 20);
    EXPECT_EQ(run.status, 66) << c.args.back() << " '" << c.input << "'";
    EXPECT_EQ(run.err.rfind("palette-demo: ", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

TEST(DriverTest, TheBreakKeyInThePollingLoopEndsWith130) {
  const ProgramRun run = RunProgram({"--speed=max", "--display=none", "--keys=a,ctrl-c@400"});
  EXPECT_EQ(run.status, 130);
  EXPECT_EQ(run.out.find("All done."), std::string::npos);
}

TEST(DriverTest, BadOptionsAreRefusedBeforeAnythingRuns) {
  const struct {
    std::string arg;
    std::string fault;
  } cases[] = {
      {"--bogus", "unknown option '--bogus'"},
      {"--speed=fast", "--speed"},
      {"--speed=0", "--speed"},
      {"--speed=nan", "--speed"},
      {"--speed", "needs a value"},
      {"--display=tv", "--display"},
      {"--keys=a@5,b@2", "frame 2 comes before frame 5"},
      {"--keys=f13", "unknown key name"},
      {"--snapshot=x:a.png", "--snapshot"},
      {"--snapshot=5:a.jpg", "does not end in .png or .txt"},
      {"--snapshot=5:/nonexistent/folder/a.png", "cannot write into /nonexistent/folder"},
      {"--record=out.avi", "--record"},
      {"positional", "unknown option"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = RunProgram({c.arg}, "", 10);
    EXPECT_EQ(run.status, 64) << c.arg;
    EXPECT_EQ(run.out, "") << c.arg;
    EXPECT_NE(run.err.find(c.fault), std::string::npos) << c.arg << " gave: " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

TEST(DriverTest, HelpAndVersion) {
  ProgramRun run = RunProgram({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("--keys=SCRIPT"), std::string::npos);
  run = RunProgram({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind("palette-demo ", 0), 0u);
}

TEST(DriverTest, SnapshotsOfTheGraphicsPartMatchTheirGoldenPictures) {
  const TempFolder folder;
  // During the cycling, after the fade-in, halfway through and after the fade-out.
  const std::vector<std::pair<int, std::string>> frames = {{150, "fan-150.png"},
                                                           {350, "cycling-350.png"},
                                                           {500, "faded-in-500.png"},
                                                           {632, "fading-out-632.png"},
                                                           {680, "faded-out-680.png"}};
  std::vector<std::string> args = {"--speed=max", "--display=none", kScript};
  for (const auto& f : frames) args.push_back("--snapshot=" + std::to_string(f.first) + ":" + folder.Path(f.second));
  const ProgramRun run = RunProgram(args);
  ASSERT_EQ(run.status, 13) << run.err;
  for (const auto& f : frames) {
    const std::string written = ReadFile(folder.Path(f.second));
    ASSERT_FALSE(written.empty()) << f.second;
    if (Regenerating()) {
      WriteFile(kGolden + f.second, written);
      continue;
    }
    // 320x200, 8-bit indexed, the palette all 256 DAC entries.
    IndexedPicture actual, golden;
    ASSERT_TRUE(ReadIndexedPng(folder.Path(f.second), actual)) << f.second << " is not an 8-bit indexed PNG";
    ASSERT_TRUE(ReadIndexedPng(kGolden + f.second, golden)) << f.second;
    EXPECT_EQ(actual.width, 320);
    EXPECT_EQ(actual.height, 200);
    EXPECT_EQ(actual.palette.size(), 256u * 3);
    EXPECT_TRUE(actual == golden) << f.second << " differs from its golden picture";
  }
  // Runs at maximum speed repeat exactly.
  const ProgramRun again =
      RunProgram({"--speed=max", "--display=none", kScript, "--snapshot=350:" + folder.Path("again.png")});
  EXPECT_EQ(again.status, 13) << again.err;
  EXPECT_EQ(ReadFile(folder.Path("again.png")), ReadFile(folder.Path("cycling-350.png")));
}

TEST(DriverTest, SnapshotsOfTheTextScreensMatchTheirGoldenFiles) {
  // The first key at frame 10 leaves the intro on the monitor for frames 0
  // to 9 (the cursor on in 0 to 7); the closing text stands from frame 710.
  const TempFolder folder;
  const std::vector<std::pair<int, std::string>> snapshots = {
      {5, "intro-5.png"}, {5, "intro-5.txt"}, {720, "closing-720.txt"}};
  std::vector<std::string> args = {"--speed=max", "--display=none", "--keys=a@10,b@410,c@610,d@710,enter@810",
                                   "--snapshot=350:" + folder.Path("graphics.txt")};
  for (const auto& s : snapshots) args.push_back("--snapshot=" + std::to_string(s.first) + ":" + folder.Path(s.second));
  const ProgramRun run = RunProgram(args);
  ASSERT_EQ(run.status, 13) << run.err;
  // A text snapshot of a graphics frame is a warning, and no file.
  EXPECT_EQ(run.err, "palette-demo: frame 350 shows graphics, not a text screen; " + folder.Path("graphics.txt") +
                         " not written\n");
  EXPECT_FALSE(Exists(folder.Path("graphics.txt")));
  for (const auto& s : snapshots) {
    const std::string written = ReadFile(folder.Path(s.second));
    ASSERT_FALSE(written.empty()) << s.second;
    if (Regenerating()) {
      WriteFile(kGolden + s.second, written);
    } else if (s.second.find(".png") != std::string::npos) {
      // 720x400, 8-bit indexed, the palette the DAC.
      IndexedPicture actual, golden;
      ASSERT_TRUE(ReadIndexedPng(folder.Path(s.second), actual)) << s.second << " is not an 8-bit indexed PNG";
      ASSERT_TRUE(ReadIndexedPng(kGolden + s.second, golden)) << s.second;
      EXPECT_EQ(actual.width, 720);
      EXPECT_EQ(actual.height, 400);
      EXPECT_TRUE(actual == golden) << s.second << " differs from its golden picture";
    } else {
      EXPECT_EQ(written, ReadFile(kGolden + s.second)) << s.second;
    }
  }
  // The rows are the text the program wrote, as standard output has it.
  EXPECT_EQ(ReadFile(folder.Path("intro-5.txt")),
            run.out.substr(0, run.out.find("...") + 3) + std::string(25 - 15, '\n'));
}

TEST(DriverTest, ASnapshotOfAFrameNeverShownIsReported) {
  const TempFolder folder;
  const ProgramRun run =
      RunProgram({"--speed=max", "--display=none", kScript, "--snapshot=99999:" + folder.Path("late.png")});
  EXPECT_EQ(run.status, 13);
  EXPECT_NE(run.err.find("frame 99999 was never shown"), std::string::npos) << run.err;
}

// A display that nothing answers on.
TEST(WindowChoiceTest, NoDisplayServerIsAClearError) {
#ifndef PALETTE_DEMO_HAVE_SDL
  GTEST_SKIP() << "the program is built without SDL2, so without the window";
#endif
  RunOptions options;
  options.environment = {"DISPLAY=:9876", "SDL_VIDEODRIVER=x11", "WAYLAND_DISPLAY",
                         "LSAN_OPTIONS=suppressions=" + SourcePath("tests/third-party.supp") + ":print_suppressions=0"};
  options.timeout_ms = 10000;
  const ProgramRun run = RunProgram({"--display=window", "--keys=a"}, options);
  EXPECT_EQ(run.status, 64);
  EXPECT_NE(run.err.find("--display=window: no display server answers"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "more than one line";
  EXPECT_EQ(run.out, "");
}

}  // namespace

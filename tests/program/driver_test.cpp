// The whole program, run headless at maximum speed with key scripts: its
// output byte for byte, its exit status, its refusals, and snapshots of the
// graphics part and the text screens against committed golden files.
//
// The golden files are the bytes the program writes, compared as bytes;
// PALETTE_DEMO_REGENERATE_GOLDEN=1 rewrites those that differ instead of
// comparing with them, so that a file changes only with what it holds.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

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
  const std::string expected = ReadFile(kGolden + name);
  if (Regenerating()) {
    if (actual != expected) WriteFile(kGolden + name, actual);
    return;
  }
  ASSERT_FALSE(expected.empty()) << "no golden file " << name;
  EXPECT_TRUE(actual == expected) << name << " differs from its golden file";
}

// A snapshot, `written` by the program to `path`, against its golden file:
// the same bytes; where they differ, whether the picture does too.
void CompareSnapshotWithGolden(const std::string& written, const std::string& path, const std::string& name) {
  if (Regenerating()) return CompareWithGolden(written, name);
  const std::string expected = ReadFile(kGolden + name);
  ASSERT_FALSE(expected.empty()) << "no golden file " << name;
  if (written == expected) return;
  IndexedPicture actual, golden;
  ASSERT_TRUE(ReadIndexedPng(path, actual)) << name << " is not an 8-bit indexed PNG";
  ASSERT_TRUE(ReadIndexedPng(kGolden + name, golden)) << "the golden " << name << " is not an 8-bit indexed PNG";
  ADD_FAILURE() << name << " differs from its golden file: "
                << (actual == golden ? "the same picture in other bytes" : "another picture");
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
  const TempFolder folder;
  ASSERT_EQ(mkdir(folder.Path("dir.png").c_str(), 0755), 0);
  const std::string leaf = folder.path().substr(folder.path().rfind('/') + 1);
  const struct {
    std::vector<std::string> args;
    std::string fault;
  } cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--speed=fast"}, "--speed"},
      {{"--speed=0"}, "--speed"},
      {{"--speed=nan"}, "--speed"},
      {{"--speed"}, "needs a value"},
      {{"--display=tv"}, "--display"},
      {{"--keys=a@5,b@2"}, "frame 2 comes before frame 5"},
      {{"--keys=f13"}, "unknown key name"},
      {{"--snapshot=x:a.png"}, "--snapshot"},
      {{"--snapshot=5:a.jpg"}, "does not end in .png or .txt"},
      {{"--snapshot=5:/nonexistent/folder/a.png"}, "cannot write into /nonexistent/folder"},
      {{"--record=out.avi"}, "--record"},
      {{"positional"}, "unknown option"},
      {{"--keys="}, "--keys needs a script"},
      {{"--record=0-99999999999999999999:x.webp"}, "is not a range of frames"},
      {{"--record=a-b:x.webp"}, "is not a range of frames"},
      {{"--snapshot=5:" + folder.Path("dir.png")}, "is a folder"},
      {{"--snapshot=5:" + folder.Path("a.png"), "--snapshot=9:" + folder.Path("../" + leaf + "/a.png")}, "named twice"},
      // Every option but --snapshot once at most.
      {{"--speed=max", "--speed=1"}, "--speed is given more than once"},
      {{"--display=none", "--display=none"}, "--display is given more than once"},
      {{"--terminal-colours=256", "--terminal-colours=palette"}, "--terminal-colours is given more than once"},
      {{"--keys=a", "--keys=b"}, "--keys is given more than once"},
      {{"--record=a.gif", "--record=b.gif"}, "--record is given more than once"},
      {{"--help", "-h"}, "--help is given more than once"},
      {{"--version", "--version"}, "--version is given more than once"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = RunProgram(c.args, "", 10);
    EXPECT_EQ(run.status, 64) << c.args[0];
    EXPECT_EQ(run.out, "") << c.args[0];
    EXPECT_NE(run.err.find(c.fault), std::string::npos) << c.args[0] << " gave: " << run.err;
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

// Standard streams closed (>&-, <&-, 2>&-), full, or a folder. A closed one is opened
// on /dev/null at start, so no file the program opens takes its number and
// no text meant for it lands in a recording; a closed input is the end of
// the input, and one that cannot be read says why. --help and --version,
// whose text is all they do, fail when it cannot be written.
TEST(DriverTest, ClosedAndFullStandardStreams) {
#ifndef PALETTE_DEMO_HAVE_GIF
  GTEST_SKIP() << "the recordings read here are GIFs, and GIF recording is not built in";
#endif
  const TempFolder folder;
  const std::string recording = "--record=" + folder.Path("r.gif");
  const struct {
    const char* redirect;
    std::vector<std::string> args;
    int status;
    const char* message;  // in what standard error says
  } cases[] = {
      {">&-", {"--speed=max", "--display=none", kScript, recording}, 13, ""},
      {"2>&-", {"--speed=max", "--display=none", "--keys=a", recording}, 66, ""},
      {"<&-", {"--speed=max", "--display=none"}, 66, "the input ended"},
      {">&- <&-", {"--speed=max", "--display=none"}, 66, "the input ended"},
      {"< /", {"--speed=max", "--display=none"}, 66, "cannot read the keys from standard input: Is a directory"},
      {">&-", {"--help"}, 74, "cannot write to standard output"},
      {">&-", {"--version"}, 74, "cannot write to standard output"},
      {">/dev/full", {"--help"}, 74, "cannot write to standard output"},
      {">/dev/full", {"--version"}, 74, "cannot write to standard output"},
  };
  for (const auto& c : cases) {
    std::string command = "exec \"$0\"";
    for (size_t i = 0; i < c.args.size(); ++i) command += " \"$" + std::to_string(i + 1) + "\"";
    std::vector<std::string> argv = {"sh", "-c", command + " " + c.redirect, ProgramPath()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    RunOptions options;
    options.timeout_ms = 20000;
    const ProgramRun run = RunProcess(argv, options);
    const std::string what = std::string(c.redirect) + " " + c.args.back();
    EXPECT_EQ(run.status, c.status) << what << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << what << ": " << run.err;
    if (std::find(c.args.begin(), c.args.end(), recording) == c.args.end()) continue;
    // The GIF whole, nothing but the GIF in it.
    const std::string gif = ReadFile(folder.Path("r.gif"));
    EXPECT_EQ(gif.compare(0, 6, "GIF89a"), 0) << what;
    EXPECT_EQ(gif.back(), ';') << what;
    EXPECT_EQ(gif.find("palette-demo"), std::string::npos) << what;
    EXPECT_EQ(gif.find("This program"), std::string::npos) << what;
    unlink(folder.Path("r.gif").c_str());
  }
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
    // 320x200, 8-bit indexed, the palette all 256 DAC entries.
    IndexedPicture actual;
    ASSERT_TRUE(ReadIndexedPng(folder.Path(f.second), actual)) << f.second << " is not an 8-bit indexed PNG";
    EXPECT_EQ(actual.width, 320);
    EXPECT_EQ(actual.height, 200);
    EXPECT_EQ(actual.palette.size(), 256u * 3);
    CompareSnapshotWithGolden(written, folder.Path(f.second), f.second);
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
    if (s.second.find(".png") != std::string::npos) {
      // 720x400, 8-bit indexed, the palette the DAC.
      IndexedPicture actual;
      ASSERT_TRUE(ReadIndexedPng(folder.Path(s.second), actual)) << s.second << " is not an 8-bit indexed PNG";
      EXPECT_EQ(actual.width, 720);
      EXPECT_EQ(actual.height, 400);
      CompareSnapshotWithGolden(written, folder.Path(s.second), s.second);
    } else {
      CompareWithGolden(written, s.second);
    }
  }
  // The rows are the text the program wrote, as standard output has it.
  EXPECT_EQ(ReadFile(folder.Path("intro-5.txt")),
            run.out.substr(0, run.out.find("...") + 3) + std::string(25 - 15, '\n'));
}

TEST(DriverTest, ASnapshotOfAFrameNeverShownIsReported) {
  const TempFolder folder;
  // The name as written, but an escape sequence in it never reaches the terminal.
  const ProgramRun run =
      RunProgram({"--speed=max", "--display=none", kScript, "--snapshot=99999:" + folder.Path("late\033[31m.png")});
  EXPECT_EQ(run.status, 13);
  EXPECT_NE(run.err.find("frame 99999 was never shown; " + folder.Path("late\\x1b[31m.png")), std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find('\033'), std::string::npos);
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

// The window lives in a module beside the program (or in its install's
// library folder); a program copied without it still runs everything else.
TEST(WindowChoiceTest, AMissingWindowModuleIsAClearErrorAndAutoGoesOn) {
#ifndef PALETTE_DEMO_HAVE_SDL
  GTEST_SKIP() << "the program is built without SDL2, so without the window";
#endif
  const TempFolder folder;
  const std::string alone = folder.Path("palette-demo");
  ASSERT_EQ(RunProcess({"cp", ProgramPath(), alone}).status, 0);
  RunOptions options;
  options.environment = {"DISPLAY=:9876", "SDL_VIDEODRIVER=x11", "WAYLAND_DISPLAY"};
  options.timeout_ms = 10000;
  const ProgramRun window = RunProcess({alone, "--display=window", "--keys=a"}, options);
  EXPECT_EQ(window.status, 64);
  EXPECT_NE(window.err.find("--display=window: cannot load the window display: palette-demo-window.so is neither"),
            std::string::npos)
      << window.err;
  EXPECT_EQ(window.err.find('\n'), window.err.size() - 1) << "more than one line";
  const ProgramRun automatic = RunProcess({alone, "--speed=max", kScript}, options);
  EXPECT_EQ(automatic.status, 13);
  EXPECT_EQ(automatic.err, "");
}

}  // namespace

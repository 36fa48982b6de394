// The terminal display end to end, under a private tmux server: the picture
// as 24-bit half blocks on the alternate screen while the fan cycles, a
// redraw on resize, and afterwards the main screen, the cursor and the
// terminal's modes as they were.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/tmux.h"

using namespace test_support;

namespace {

const char kUpperHalf[] = "\xE2\x96\x80";

class TerminalDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("tmux")) GTEST_SKIP() << "tmux is not installed; the terminal display is not tested";
  }

  // Starts the program in a 160x50 terminal; `environment` is put before it.
  void Start(const std::string& environment) {
    const std::string command = "stty -g > " + Path("before") + "; " + environment + " " + ProgramPath() +
                                " --display=terminal 2>" + Path("err") + "; echo $? > " + Path("status") +
                                "; stty -g > " + Path("after") + "; sleep 60";
    ASSERT_TRUE(tmux_.Start(160, 50, command));
    ASSERT_TRUE(tmux_.WaitForText("Hit any key to continue", 10000)) << tmux_.Capture();
  }

  std::string Path(const std::string& name) const { return folder_.Path(name); }

  TempFolder folder_;
  Tmux tmux_;
};

// The red channel of every 24-bit colour code in `screen`; false if any
// has green or blue.
bool OnlyReds(const std::string& screen, int& distinct) {
  bool seen[256] = {};
  distinct = 0;
  for (size_t at = screen.find(";2;"); at != std::string::npos; at = screen.find(";2;", at + 3)) {
    int r, g, b;
    if (sscanf(screen.c_str() + at + 3, "%d;%d;%d", &r, &g, &b) != 3) continue;
    if (g != 0 || b != 0) return false;
    if (!seen[r]) ++distinct;
    seen[r] = true;
  }
  return true;
}

TEST_F(TerminalDisplayTest, FanInHalfBlocksThenTheMainScreenAsFound) {
  Start("COLORTERM=truecolor");
  EXPECT_EQ(tmux_.Format("#{alternate_on}"), "0");
  tmux_.SendKeys({"Enter"});
  // The fan is drawn in about 4.6 s; its colours then cycle.
  std::string screen;
  // A bound on the wait, not on the speed: a loaded machine may take longer.
  bool only_reds = false;
  int reds = 0;
  ASSERT_TRUE(WaitFor(
      [&] {
        screen = tmux_.Capture(true);
        only_reds = OnlyReds(screen, reds);
        return screen.find(kUpperHalf) != std::string::npos && only_reds && reds >= 40;
      },
      30000))
      << "only reds: " << only_reds << ", distinct reds: " << reds << "\n" << screen.substr(0, 2000);
  EXPECT_EQ(tmux_.Format("#{alternate_on}"), "1");
  EXPECT_EQ(tmux_.Format("#{cursor_flag}"), "0");
  EXPECT_TRUE(OnlyReds(screen, reds));
  // It moves: a later capture differs.
  EXPECT_TRUE(WaitFor([&] { return tmux_.Capture(true) != screen; }, 5000)) << "the colours stand still";

  // Fitted at 4:3: in 160x50 cells the picture is 133 cells wide, centred.
  const std::string plain = tmux_.Capture(false);
  const size_t first_row_end = plain.find('\n');
  const std::string first_row = plain.substr(0, first_row_end);
  EXPECT_EQ(first_row.find_first_not_of(' '), 13u) << first_row;

  // A resize redraws at the new size; below 40x12 one line says why.
  tmux_.Resize(80, 24);
  EXPECT_TRUE(WaitFor(
      [&] {
        const std::string small = tmux_.Capture(false);
        return small.substr(0, small.find('\n')).find_first_not_of(' ') == 8 &&
               small.find("too small") == std::string::npos;
      },
      5000));
  tmux_.Resize(30, 10);
  EXPECT_TRUE(tmux_.WaitForText("too small", 5000)) << tmux_.Capture();
  tmux_.Resize(160, 50);

  // The rest of the keys: end the cycling, after the fade-in, after the
  // fade-out, and the last one, whose code is the exit status.
  tmux_.SendKeys({"x", "y", "z"});
  ASSERT_TRUE(tmux_.WaitForText("Hit any key to exit", 10000)) << tmux_.Capture();
  tmux_.SendKeys({"q"});
  ASSERT_TRUE(WaitFor([&] { return !ReadFile(Path("status")).empty(); }, 5000));
  EXPECT_EQ(ReadFile(Path("status")), "113\n");
  EXPECT_EQ(ReadFile(Path("err")), "");

  const std::string after = tmux_.Capture(false);
  EXPECT_EQ(after.find(kUpperHalf), std::string::npos);
  EXPECT_EQ(after.find("This program will draw"), std::string::npos) << "the screen was not cleared";
  EXPECT_EQ(after.find("All done."), 0u) << after;
  EXPECT_EQ(tmux_.Format("#{alternate_on}"), "0");
  EXPECT_EQ(tmux_.Format("#{cursor_flag}"), "1");
  EXPECT_EQ(ReadFile(Path("before")), ReadFile(Path("after")));
}

TEST_F(TerminalDisplayTest, WithoutTrueColourThe256ColourCube) {
  Start("env -u COLORTERM");
  tmux_.SendKeys({"Enter"});
  std::string screen;
  EXPECT_TRUE(WaitFor(
      [&] {
        screen = tmux_.Capture(true);
        return screen.find(kUpperHalf) != std::string::npos && screen.find(";5;") != std::string::npos;
      },
      10000));
  EXPECT_EQ(screen.find(";2;"), std::string::npos);
  // Ctrl+C while the colours cycle is the break key: status 130, the main
  // screen back.
  tmux_.SendKeys({"C-c"});
  ASSERT_TRUE(WaitFor([&] { return !ReadFile(Path("status")).empty(); }, 10000));
  EXPECT_EQ(ReadFile(Path("status")), "130\n");
  EXPECT_EQ(tmux_.Format("#{alternate_on}"), "0");
  EXPECT_EQ(tmux_.Format("#{cursor_flag}"), "1");
  EXPECT_EQ(ReadFile(Path("before")), ReadFile(Path("after")));
}

}  // namespace

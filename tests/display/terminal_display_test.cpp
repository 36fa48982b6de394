// The terminal display end to end, under a private tmux server: the picture
// as 24-bit half blocks on the alternate screen while the fan cycles, a
// redraw on resize, and afterwards the main screen, the cursor and the
// terminal's modes as they were. In palette mode (tmux keeps a palette per
// pane and answers for it) what the program sent is read back: the picture
// as palette indices, the DAC's changes as OSC 4, and after the run a pane
// whose palette is reset.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "platform/host/display/fit.h"
#include "tests/support/files.h"
#include "tests/support/png_reader.h"
#include "tests/support/process.h"
#include "tests/support/terminal_model.h"
#include "tests/support/tmux.h"

using namespace test_support;

namespace {

const char kUpperHalf[] = "\xE2\x96\x80";
constexpr int kColumns = 160, kRows = 50;

class TerminalDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("tmux")) GTEST_SKIP() << "tmux is not installed; the terminal display is not tested";
  }

  // Starts the program in a 160x50 terminal with `options`; `environment` is
  // put before it. Everything it writes is kept in pane.log. After it ends,
  // the pane is asked for palette entries 0 to 7 (the ones tmux reports, once
  // set) and a status report; its answers are kept in `answers`.
  void Start(const std::string& environment, const std::string& options) {
    ASSERT_TRUE(WriteFile(Path("probe.sh"),
                          "saved=$(stty -g)\n"
                          "stty raw -echo min 0 time 5\n"
                          "printf '\\033]4;0;?\\007\\033]4;1;?\\007\\033]4;2;?\\007\\033]4;3;?\\007"
                          "\\033]4;4;?\\007\\033]4;5;?\\007\\033]4;6;?\\007\\033]4;7;?\\007\\033[5n'\n"
                          "head -c 4096 > " +
                              Path("answers.part") +
                              "\n"
                              "stty \"$saved\"\n"
                              "mv " +
                              Path("answers.part") + " " + Path("answers") + "\n"));
    // The program waits for `go`, so that none of its bytes come before the pipe.
    const std::string command = "while [ ! -e " + Path("go") + " ]; do sleep 0.05; done; stty -g > " + Path("before") +
                                "; " + environment + " " + ProgramPath() + " --display=terminal " + options + " 2>" +
                                Path("err") + "; echo $? > " + Path("status") + "; stty -g > " + Path("after") +
                                "; sh " + Path("probe.sh") + "; sleep 60";
    ASSERT_TRUE(tmux_.Start(kColumns, kRows, command));
    tmux_.PipePane(Path("pane.log"));
    ASSERT_TRUE(WriteFile(Path("go"), ""));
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
  Start("COLORTERM=truecolor", "--terminal-colours=truecolor");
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
      << "only reds: " << only_reds << ", distinct reds: " << reds << "\n"
      << screen.substr(0, 2000);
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

TEST_F(TerminalDisplayTest, The256ColourCube) {
  Start("env -u COLORTERM", "--terminal-colours=256");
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

// The synchronized updates in `bytes`, each without its brackets.
std::vector<std::string> Updates(const std::string& bytes) {
  std::vector<std::string> updates;
  const std::string begin = "\033[?2026h", end = "\033[?2026l";
  for (size_t at = bytes.find(begin); at != std::string::npos; at = bytes.find(begin, at + 1)) {
    const size_t stop = bytes.find(end, at);
    if (stop == std::string::npos) break;
    updates.push_back(bytes.substr(at + begin.size(), stop - at - begin.size()));
  }
  return updates;
}

// How many of the synchronized updates in `log` set palette entries and
// nothing else.
int DacOnlyUpdates(const std::string& log) {
  int count = 0;
  for (const std::string& update : Updates(log)) {
    count += update.compare(0, 4, "\033]4;") == 0 && update.find('\a') == update.size() - 1;
  }
  return count;
}

// Entry `i` of an indexed PNG's palette as 0xRRGGBB.
int Rgb(const IndexedPicture& frame, int i) {
  const unsigned char* c = &frame.palette[static_cast<size_t>(i) * 3];
  return (c[0] << 16) | (c[1] << 8) | c[2];
}

// Whether `palette` is frame 400's rotated by some steps: entries 1 to 200
// move round, the others stay.
bool IsARotationOf(const std::vector<int64_t>& palette, const IndexedPicture& frame) {
  for (int i : {0, 201, 230, 255}) {
    if (palette[i] != Rgb(frame, i)) return false;
  }
  for (int k = 0; k < 200; ++k) {
    bool all = true;
    for (int i = 1; i <= 200 && all; ++i) all = palette[i] == Rgb(frame, 1 + (i - 1 + k) % 200);
    if (all) return true;
  }
  return false;
}

TEST_F(TerminalDisplayTest, PaletteModeTheTerminalsOwnPaletteIsTheDac) {
  Start("COLORTERM=truecolor", "--snapshot=400:" + Path("400.png"));
  tmux_.SendKeys({"Enter"});
  IndexedPicture frame;
  ASSERT_TRUE(WaitFor([&] { return ReadIndexedPng(Path("400.png"), frame); }, 30000));
  // Ten updates more of the cycling, at least.
  const int by_frame_400 = DacOnlyUpdates(ReadFile(Path("pane.log")));
  std::string log;
  ASSERT_TRUE(WaitFor(
      [&] {
        log = ReadFile(Path("pane.log"));
        return DacOnlyUpdates(log) >= by_frame_400 + 10;
      },
      10000))
      << DacOnlyUpdates(log) << " updates of the DAC alone, " << by_frame_400 << " by frame 400";
  tmux_.SendKeys({"x", "y", "z"});
  ASSERT_TRUE(tmux_.WaitForText("Hit any key to exit", 10000));
  tmux_.SendKeys({"q"});
  ASSERT_TRUE(WaitFor([&] { return !ReadFile(Path("answers")).empty(); }, 10000));
  EXPECT_EQ(ReadFile(Path("status")), "113\n");
  EXPECT_EQ(ReadFile(Path("err")), "");

  // The fan and its cycling, update by update.
  const size_t graphics = log.find("\033[?1049h");
  ASSERT_NE(graphics, std::string::npos) << log.substr(0, 400);
  TerminalModel screen(kColumns, kRows);
  int dac_only = 0;
  for (const std::string& update : Updates(log.substr(graphics))) {
    const int cells = screen.cells_written(), entries_before = screen.entries_set();
    const int unchanged = screen.entries_set_unchanged();
    screen.FeedUpdate(update);
    if (HasFatalFailure()) return;
    const int entries = screen.entries_set() - entries_before;
    EXPECT_EQ(screen.entries_set_unchanged(), unchanged) << "an entry sent again with the colour it had";
    if (screen.cells_written() > cells) continue;
    // Only the DAC changed: one OSC 4 and nothing else, leaving the DAC of
    // a frame of the cycling.
    ++dac_only;
    EXPECT_EQ(update.find("\033]4;"), 0u);
    EXPECT_EQ(update.find('\a'), update.size() - 1);
    EXPECT_GT(entries, 0);
    EXPECT_TRUE(IsARotationOf(screen.palette(), frame)) << "update " << dac_only;
  }
  EXPECT_GE(dac_only, 10);
  EXPECT_EQ(screen.rgb_colours(), 0) << "a colour not given as a palette index";
  EXPECT_EQ(screen.text().find_first_not_of(' '), std::string::npos) << screen.text();
  // Each half block is the index of the pixel nearest its centre.
  const host::Rect cells = host::FitToCells(kColumns, kRows);
  for (int row = 0; row < cells.height; ++row) {
    for (int column = 0; column < cells.width; ++column) {
      const int x = (2 * column + 1) * 320 / (2 * cells.width);
      for (int half = 0; half < 2; ++half) {
        const int y = (2 * (2 * row + half) + 1) * 200 / (4 * cells.height);
        const Shown shown = screen.At(cells.y + row, cells.x + column);
        ASSERT_EQ(half == 0 ? shown.top : shown.bottom,
                  TerminalModel::kIndexed | frame.pixels[static_cast<size_t>(y) * 320 + x])
            << "cell " << column << "," << row << " half " << half;
      }
    }
  }

  // Given back: the palette reset before the closing text, and the pane no
  // longer reports an entry; its status report shows it was asked.
  const std::string all = ReadFile(Path("pane.log"));
  EXPECT_LT(all.rfind("\033]104\a"), all.find("This concludes"));
  const std::string answers = ReadFile(Path("answers"));
  EXPECT_NE(answers.find("\033[0n"), std::string::npos) << testing::PrintToString(answers);
  EXPECT_EQ(answers.find("]4;"), std::string::npos) << testing::PrintToString(answers);
  EXPECT_EQ(tmux_.Format("#{alternate_on}"), "0");
  EXPECT_EQ(ReadFile(Path("before")), ReadFile(Path("after")));
}

}  // namespace

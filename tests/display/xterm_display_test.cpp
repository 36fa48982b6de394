// The terminal display in a real terminal that keeps a palette: Debian's
// xterm on a private Xvfb screen. While the colours cycle, a screenshot
// shows the DAC's own reds at the picture's cells (where the 256-colour
// cube, the fallback without COLORTERM, has five); after the run, swatches
// of palette entries show the terminal's own colours, as before the run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>

#include "tests/support/files.h"
#include "tests/support/png_reader.h"
#include "tests/support/process.h"
#include "tests/support/xvfb.h"

#ifdef PALETTE_DEMO_TEST_X11
#include "tests/support/x_window.h"
#endif

using namespace test_support;

namespace {
// The entries the swatches show: the text colours, and some of the cube,
// the grey ramp and the DAC's rotating reds.
const int kSwatches[] = {0,  1,  2,  3,  4,  5,  6,   7,   8,   9,   10,  11, 12,
                         13, 14, 15, 16, 21, 46, 100, 122, 150, 196, 231, 244};
constexpr int kColumns = 160, kRows = 50;

int RgbAt(const RgbPicture& picture, int x, int y) {
  const unsigned char* p = picture.At(x, y);
  return (p[0] << 16) | (p[1] << 8) | p[2];
}

// The centre pixel of swatch `k`: four cells each, on the second row. xterm
// keeps a 2-pixel border around its cells.
int SwatchColour(const RgbPicture& shot, int k) {
  const int cell_width = (shot.width - 4) / kColumns, cell_height = (shot.height - 4) / kRows;
  return RgbAt(shot, 2 + (4 * k + 2) * cell_width, 2 + cell_height + cell_height / 2);
}

// The terminal's own background: a cell nothing was written to.
int Background(const RgbPicture& shot) {
  const int cell_width = (shot.width - 4) / kColumns, cell_height = (shot.height - 4) / kRows;
  return RgbAt(shot, 2 + 150 * cell_width, 2 + 10 * cell_height);
}

class XtermDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef PALETTE_DEMO_TEST_X11
    GTEST_SKIP() << "Xlib was not found at build time; xterm is not tested";
#endif
    for (const char* tool : {"Xvfb", "xterm"}) {
      if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed; the terminal display is not tested in xterm";
    }
    ASSERT_TRUE(screen_.Start()) << "Xvfb did not start";
  }

  bool Screenshot(RgbPicture& shot) {
#ifdef PALETTE_DEMO_TEST_X11
    return GrabWindow(screen_.display(), std::stoul(ReadFile(folder_.Path("window"))), shot);
#else
    (void)shot;
    return false;
#endif
  }

  VirtualScreen screen_;
  TempFolder folder_;
  Child xterm_;
};

TEST_F(XtermDisplayTest, TheDacsRedsWhileCyclingAndTheTerminalsOwnColoursAfter) {
  const std::string f = folder_.path();
  std::string swatches = "printf '\\033[H\\033[2J\\n";
  for (int entry : kSwatches) swatches += "\\033[48;5;" + std::to_string(entry) + "m    ";
  swatches += "\\033[0m'";
  // Swatches; a screenshot of them; the program (keys from a script, so its
  // answers are read from the terminal alone), at twice the speed; the
  // swatches again. Without COLORTERM, the fallback would be the cube.
  ASSERT_TRUE(WriteFile(f + "/run.sh", "echo $WINDOWID > " + f + "/window.part; mv " + f + "/window.part " + f +
                                           "/window\n" + swatches + "; touch " + f + "/before\n" + "while [ ! -e " + f +
                                           "/go ]; do sleep 0.05; done\n" + "env -u COLORTERM " + ProgramPath() +
                                           " --display=terminal --terminal-colours=palette --speed=2 "
                                           "--keys=a@0,b@700,c@760,d@830,e@900 --snapshot=450:" +
                                           f + "/450.png 2>" + f + "/err\n" + "echo $? > " + f + "/status\n" +
                                           swatches + "; touch " + f + "/after; sleep 60\n"));
  ASSERT_TRUE(xterm_.Start({"xterm", "-geometry", std::to_string(kColumns) + "x" + std::to_string(kRows) + "+0+0", "-e",
                            "sh", f + "/run.sh"},
                           {"DISPLAY=" + screen_.display()}, f));
  ASSERT_TRUE(WaitFor([&] { return Exists(f + "/before"); }, 10000)) << xterm_.Err();
  RgbPicture before;
  // A moment for xterm to draw what it was sent.
  ASSERT_TRUE(WaitFor([&] { return Screenshot(before) && SwatchColour(before, 1) != SwatchColour(before, 0); }, 5000));
  ASSERT_TRUE(WriteFile(f + "/go", ""));

  // While the colours cycle: the DAC's reds, many of them, and nothing else
  // but the terminal's background around the picture.
  IndexedPicture frame;
  ASSERT_TRUE(WaitFor([&] { return ReadIndexedPng(f + "/450.png", frame); }, 20000)) << ReadFile(f + "/err");
  std::set<int> dac_reds;
  for (size_t i = 0; i + 2 < frame.palette.size(); i += 3) {
    dac_reds.insert((frame.palette[i] << 16) | (frame.palette[i + 1] << 8) | frame.palette[i + 2]);
  }
  const int background = Background(before);
  RgbPicture cycling;
  std::set<int> reds;
  int strangers = 0;
  ASSERT_TRUE(WaitFor(
      [&] {
        if (!Screenshot(cycling)) return false;
        reds.clear();
        strangers = 0;
        for (int y = 0; y < cycling.height; ++y) {
          for (int x = 0; x < cycling.width; ++x) {
            const int rgb = RgbAt(cycling, x, y);
            if (rgb == background) continue;
            if (dac_reds.count(rgb) && (rgb & 0xFFFF) == 0) {
              reds.insert(rgb);
            } else {
              ++strangers;
            }
          }
        }
        return reds.size() >= 40 && strangers == 0;
      },
      5000))
      << reds.size() << " of the DAC's reds, " << strangers << " pixels of other colours";

  // After the run, the terminal's own colours.
  ASSERT_TRUE(WaitFor([&] { return Exists(f + "/after"); }, 20000)) << ReadFile(f + "/err");
  EXPECT_EQ(ReadFile(f + "/status"), "101\n");
  EXPECT_EQ(ReadFile(f + "/err"), "");
  RgbPicture after;
  for (size_t k = 0; k < sizeof kSwatches / sizeof kSwatches[0]; ++k) {
    EXPECT_TRUE(WaitFor(
        [&] {
          return Screenshot(after) &&
                 SwatchColour(after, static_cast<int>(k)) == SwatchColour(before, static_cast<int>(k));
        },
        3000))
        << "entry " << kSwatches[k] << ": " << std::hex << SwatchColour(after, static_cast<int>(k))
        << " after the run, " << SwatchColour(before, static_cast<int>(k)) << " before";
  }
}

// The cells beside the picture show the VGA's border, DAC entry 0 (black
// here), in every colour mode, never xterm's own background (white). Left
// to choose, the program takes the cube in xterm, which says who it is when
// asked: a handful of reds, where the DAC has dozens.
TEST_F(XtermDisplayTest, TheBarsBesideThePictureAreTheBorderColour) {
  const std::string f = folder_.path();
  for (const char* mode : {"palette", "256", "truecolor", "auto"}) {
    SCOPED_TRACE(mode);
    const std::string run = f + "/" + mode;
    ASSERT_TRUE(WriteFile(run + ".sh", "echo $WINDOWID > " + run + ".part; mv " + run + ".part " + run + "\n" +
                                           ProgramPath() + " --display=terminal --terminal-colours=" + mode +
                                           " --speed=2 --keys=a@0,b@3000 --snapshot=400:" + run + ".png 2>" + run +
                                           ".err\nsleep 60\n"));
    Child xterm;
    ASSERT_TRUE(xterm.Start({"xterm", "-geometry", std::to_string(kColumns) + "x" + std::to_string(kRows) + "+0+0",
                             "-e", "sh", run + ".sh"},
                            {"DISPLAY=" + screen_.display()}, f));
    IndexedPicture frame;
    ASSERT_TRUE(WaitFor([&] { return ReadIndexedPng(run + ".png", frame); }, 20000)) << ReadFile(run + ".err");
    const int border = (frame.palette[0] << 16) | (frame.palette[1] << 8) | frame.palette[2];
    RgbPicture shot;
    std::string seen;
    const bool bars = WaitFor(
        [&] {
#ifdef PALETTE_DEMO_TEST_X11
          if (!GrabWindow(screen_.display(), std::stoul(ReadFile(run)), shot)) return false;
#endif
          const int cell_width = (shot.width - 4) / kColumns, cell_height = (shot.height - 4) / kRows;
          seen.clear();
          bool all = true;
          for (const int column : {0, 6, 12, 147, 153, 159}) {
            for (const int row : {0, 25, 49}) {
              const int rgb =
                  RgbAt(shot, 2 + column * cell_width + cell_width / 2, 2 + row * cell_height + cell_height / 2);
              all = all && rgb == border;
              seen += " " + std::to_string(column) + "," + std::to_string(row) + ":" + std::to_string(rgb);
            }
          }
          if (mode == std::string("auto")) {
            std::set<int> colours;
            for (int y = 0; y < shot.height; ++y) {
              for (int x = 0; x < shot.width; ++x) colours.insert(RgbAt(shot, x, y));
            }
            seen += " (" + std::to_string(colours.size()) + " colours)";
            // The cube's reds, black, and xterm's own border around its cells.
            all = all && colours.size() <= 8;
          }
          return all;
        },
        20000);
    EXPECT_TRUE(bars) << "the border is " << border << "; the bars show" << seen;
  }
}

}  // namespace

// The window display end to end, on a private Xvfb screen with SDL's x11
// driver, one behaviour a test: the text screens and the fan in red shades
// at 4:3 on X servers of every depth, the F12 palette view and the frame's
// activity, bars in a wider window, Pause freezing the picture, the two host
// keys kept from the program, keys sent to the window moving the program on
// from the first key to the last, and closing the window (or another client
// destroying it) as the break key at any stage. Screenshots and the close
// request go through Xlib, keys and window searches through xdotool. Every
// wait is for something seen, with a deadline.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/common/activity_view.h"
#include "platform/common/palette_view.h"
#include "tests/support/animation.h"
#include "tests/support/files.h"
#include "tests/support/png_reader.h"
#include "tests/support/process.h"
#include "tests/support/tmux.h"
#include "tests/support/xvfb.h"

#ifdef PALETTE_DEMO_TEST_X11
#include <X11/Xlib.h>

#include "tests/support/x_window.h"
#endif

using namespace test_support;

namespace {

// Sanitizer builds: leaks inside SDL's own libraries are not ours.
const std::string kLeaks =
    "LSAN_OPTIONS=suppressions=" + SourcePath("tests/third-party.supp") + ":print_suppressions=0";

// The fan is drawn in about 4.6 s; a loaded machine may take longer.
constexpr int kFanMs = 30000;
// How long the window may take to show what a key or a host key brought
// about: a bound for a loaded machine, never waited out when all is well.
constexpr int kReactMs = 15000;

#ifdef PALETTE_DEMO_TEST_X11
// What a window manager sends when the user closes a window.
bool AskToClose(const std::string& display, const std::string& window) {
  Display* x = XOpenDisplay(display.c_str());
  if (!x) return false;
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = static_cast<Window>(std::stoul(window));
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, event.xclient.window, False, NoEventMask, &event);
  XCloseDisplay(x);
  return true;
}
#endif

// Distinct reds (green and blue 0) in `picture`, and whether any pixel has
// another colour.
int DistinctReds(const RgbPicture& picture, bool& other_colours) {
  bool seen[256] = {};
  int distinct = 0;
  other_colours = false;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const unsigned char* p = picture.At(x, y);
      if (p[1] != 0 || p[2] != 0) {
        other_colours = true;
        continue;
      }
      distinct += !seen[p[0]];
      seen[p[0]] = true;
    }
  }
  return distinct;
}

bool ColumnIsBlack(const RgbPicture& picture, int x) {
  for (int y = 0; y < picture.height; ++y) {
    const unsigned char* p = picture.At(x, y);
    if (p[0] || p[1] || p[2]) return false;
  }
  return true;
}

bool AllBlack(const RgbPicture& picture) {
  for (unsigned char c : picture.rgb) {
    if (c) return false;
  }
  return !picture.rgb.empty();
}

// Where F12 puts the palette view in a window of `picture`'s size: its column
// at the right, at most a third of the width; the frame's activity at the
// bottom of the column, the grid above it.
struct ViewPlace {
  int left, width, grid_height;
};
ViewPlace PaletteViewIn(const RgbPicture& picture) {
  const int width = std::min(picture.height, picture.width / 3);
  const int activity = std::min(picture.height / 2, common::kActivityPanelHeight + 16);
  return {picture.width - width, width, picture.height - activity};
}

uint32_t ColourAt(const RgbPicture& picture, int x, int y) {
  const unsigned char* p = picture.At(x, y);
  return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

// The grid's 256 cells, each of one colour from corner to corner with black
// gaps after it, read from `picture`; empty when there is no such grid.
std::vector<uint32_t> PaletteCells(const RgbPicture& picture) {
  const ViewPlace place = PaletteViewIn(picture);
  const common::PaletteViewLayout grid = common::PaletteViewLayoutFor(place.width, place.grid_height);
  if (grid.pitch <= grid.gap + 1) return {};
  std::vector<uint32_t> cells;
  for (int i = 0; i < 256; ++i) {
    const int x = place.left + grid.left + (i % 16) * grid.pitch, y = grid.top + (i / 16) * grid.pitch;
    const int last = grid.pitch - grid.gap - 1;
    const uint32_t colour = ColourAt(picture, x, y);
    for (int dy : {0, last / 2, last}) {
      for (int dx : {0, last / 2, last}) {
        if (ColourAt(picture, x + dx, y + dy) != colour) return {};
      }
    }
    if (grid.gap > 0 && (ColourAt(picture, x + last + 1, y) != 0 || ColourAt(picture, x, y + last + 1) != 0)) return {};
    cells.push_back(colour);
  }
  return cells;
}

// The colours of the activity's area under the grid.
std::set<uint32_t> ActivityColoursIn(const RgbPicture& picture) {
  const ViewPlace place = PaletteViewIn(picture);
  std::set<uint32_t> colours;
  for (int y = place.grid_height; y < picture.height; ++y) {
    for (int x = place.left; x < picture.width; ++x) colours.insert(ColourAt(picture, x, y));
  }
  return colours;
}

std::vector<unsigned char> ActivityPixels(const RgbPicture& picture) {
  const ViewPlace place = PaletteViewIn(picture);
  std::vector<unsigned char> pixels;
  for (int y = place.grid_height; y < picture.height; ++y) {
    pixels.insert(pixels.end(), picture.At(place.left, y), picture.At(picture.width - 1, y) + 3);
  }
  return pixels;
}

// Grey text on black and nothing else: a text screen in its mode set's colours.
bool ShowsText(const RgbPicture& picture) {
  bool ink = false;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const unsigned char* p = picture.At(x, y);
      if (p[0] != p[1] || p[1] != p[2]) return false;
      ink = ink || p[0] > 100;
    }
  }
  return ink;
}

// Which of the 25 text rows of the text screen, shown at 4:3 in the middle of
// the window, hold ink in the upper 13 of their 16 scan lines (so that the
// cursor does not count).
std::string RowsWithInk(const RgbPicture& picture) {
  const int height = picture.width * 3 > picture.height * 4 ? picture.height : picture.width * 3 / 4;
  const int shown_top = (picture.height - height) / 2;
  std::string rows;
  for (int row = 0; row < 25; ++row) {
    bool ink = false;
    const int top = shown_top + row * height / 25, bottom = shown_top + (row * 16 + 13) * height / 400;
    for (int y = top; y < bottom && !ink; ++y) {
      for (int x = 0; x < picture.width && !ink; ++x) ink = picture.At(x, y)[0] > 100;
    }
    rows += ink ? '#' : '.';
  }
  return rows;
}

// The intro: two blocks and the prompt; the closing text and its prompt.
const std::string kIntroRows = "#######.#####..#.........";
const std::string kClosingRows = "#########..#.............";

class WindowDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef PALETTE_DEMO_HAVE_SDL
    GTEST_SKIP() << "the program is built without SDL2, so without the window";
#endif
#ifndef PALETTE_DEMO_TEST_X11
    GTEST_SKIP() << "Xlib was not found at build time; the window display is not tested";
#endif
    for (const char* tool : {"Xvfb", "xdotool"}) {
      if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed; the window display is not tested";
    }
    ASSERT_TRUE(screen_.Start(Depth())) << "Xvfb did not start";
    ASSERT_TRUE(folder_.ok());
  }

  // Bits a pixel of the X screen.
  virtual int Depth() const { return 24; }

  // Starts the program and passes the intro with a key on standard input,
  // or with standard input at /dev/null leaves it at the intro; the window's
  // id, once it is there.
  void StartProgram(bool input_null = false, const std::vector<std::string>& more_args = {}) {
    std::vector<std::string> argv = {ProgramPath(), "--display=window"};
    argv.insert(argv.end(), more_args.begin(), more_args.end());
    ASSERT_TRUE(program_.Start(argv, {"DISPLAY=" + screen_.display(), "SDL_VIDEODRIVER=x11", "WAYLAND_DISPLAY", kLeaks},
                               folder_.path(), input_null));
    if (!input_null) program_.Write("\r");
    ASSERT_TRUE(WaitFor([&] { return !(window_ = FindWindow()).empty(); }, 10000))
        << "no window appeared: " << program_.Err();
  }

  std::string FindWindow() {
    std::string id = Xdotool({"search", "--name", "^palette-demo$"});
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    return id;
  }

  std::string Xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), {"env", "DISPLAY=" + screen_.display(), "xdotool"});
    RunOptions options;
    options.timeout_ms = 10000;
    return RunProcess(args, options).out;
  }

  void Key(const std::string& key) { Xdotool({"key", "--window", window_, key}); }

  bool Screenshot(RgbPicture& picture) {
#ifdef PALETTE_DEMO_TEST_X11
    return GrabWindow(screen_.display(), std::stoul(window_), picture);
#else
    (void)picture;
    return false;
#endif
  }

  // Only reds, at least 60 of them: the fan stands and its colours cycle.
  bool Cycling(RgbPicture& shot) {
    bool other = true;
    return Screenshot(shot) && DistinctReds(shot, other) >= 60 && !other;
  }

  void WaitForCycling() {
    RgbPicture shot;
    ASSERT_TRUE(WaitFor([&] { return Cycling(shot); }, kFanMs)) << "no cycling fan of red shades";
  }

  // The demonstration from the cycling on takes exactly three more keys in
  // the window: one ends the cycling, one the wait after the fade-in, one
  // the wait after the fade-out, and then the window shows the closing
  // text; the last key, typed into it too, is the exit status. A key that
  // reached the program before would bring the text one key early.
  void ExpectThreeKeysToTextMode() {
    RgbPicture shot;
    bool other = false;
    Key("Return");
    ASSERT_TRUE(WaitFor([&] { return Screenshot(shot) && (DistinctReds(shot, other), other); }, kReactMs))
        << "no noise picture after the key";
    Key("x");
    ASSERT_TRUE(WaitFor([&] { return Screenshot(shot) && AllBlack(shot); }, kReactMs)) << "no fade-out after the key";
    EXPECT_TRUE(HoldsFor([&] { return Screenshot(shot) && !ShowsText(shot); }, 1000))
        << "text mode after two keys: a key had reached the program before";
    Key("y");
    EXPECT_TRUE(WaitFor([&] { return Screenshot(shot) && ShowsText(shot); }, kReactMs))
        << "no closing text in the window";
    Key("q");
    EXPECT_EQ(program_.Wait(10000), 'q');
    EXPECT_NE(program_.Out().find("All done."), std::string::npos);
    EXPECT_EQ(program_.Err(), "");
  }

  VirtualScreen screen_;
  TempFolder folder_;
  Child program_;
  std::string window_;
};

TEST_F(WindowDisplayTest, TheFanInRedShadesAt960x720) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  EXPECT_NE(Xdotool({"getwindowgeometry", window_}).find("960x720"), std::string::npos);
  RgbPicture shot;
  ASSERT_TRUE(WaitFor([&] { return Cycling(shot); }, kFanMs)) << "no cycling fan of red shades";
  EXPECT_EQ(shot.width, 960);
  EXPECT_EQ(shot.height, 720);
  EXPECT_FALSE(ColumnIsBlack(shot, 5)) << "bars in a 4:3 window";
  RgbPicture later;
  EXPECT_TRUE(WaitFor([&] { return Screenshot(later) && later.rgb != shot.rgb; }, kReactMs))
      << "the colours stand still";
}

// F12 puts the palette view at the right: a grid of the DAC's 256 entries in
// the fan's red shades (the picture's commonest colours among them), and
// under it the frame's activity, its counts in grey text and the strip with
// the entries written with new colours each frame, moving on as the colours
// cycle. A second F12 gives the picture the whole window again.
TEST_F(WindowDisplayTest, F12ShowsThePaletteViewAndTheFramesActivity) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(WaitForCycling());
  Key("F12");
  RgbPicture shot;
  std::vector<uint32_t> cells;
  std::set<uint32_t> reds;
  std::vector<uint32_t> common_colours;
  const auto shows_the_view = [&] {
    if (!Screenshot(shot) || (cells = PaletteCells(shot)).empty()) return false;
    reds.clear();
    for (uint32_t c : cells) {
      if ((c & 0xFFFF) == 0) reds.insert(c);
    }
    // The picture's ten commonest colours (the scaler mixes a few at the
    // edges of its dots).
    std::map<uint32_t, int> counts;
    const ViewPlace place = PaletteViewIn(shot);
    for (int y = 0; y < shot.height; y += 2) {
      for (int x = 0; x < place.left; x += 2) ++counts[ColourAt(shot, x, y)];
    }
    std::vector<std::pair<int, uint32_t>> by_count;
    for (const auto& [colour, count] : counts) by_count.push_back({count, colour});
    std::sort(by_count.rbegin(), by_count.rend());
    common_colours.clear();
    for (size_t i = 0; i < by_count.size() && i < 10; ++i) common_colours.push_back(by_count[i].second);
    return reds.size() >= 60 && std::all_of(common_colours.begin(), common_colours.end(),
                                            [&](uint32_t c) { return reds.count(c) == 1; });
  };
  ASSERT_TRUE(WaitFor(shows_the_view, kReactMs))
      << "no grid of the fan's red shades at the right: " << cells.size() << " cells, " << reds.size()
      << " distinct reds";
  const std::set<uint32_t> activity = ActivityColoursIn(shot);
  EXPECT_EQ(activity.count(0xC0C0C0), 1u) << "no counts in grey under the grid";
  EXPECT_EQ(activity.count(0x40D0FF), 1u) << "no entries with new colours in the strip";
  const std::vector<unsigned char> first = ActivityPixels(shot);
  EXPECT_TRUE(WaitFor([&] { return Screenshot(shot) && ActivityPixels(shot) != first; }, kReactMs))
      << "the frame's activity stands still";
  Key("F12");
  bool other = true;
  EXPECT_TRUE(WaitFor(
      [&] { return Screenshot(shot) && PaletteCells(shot).empty() && DistinctReds(shot, other) >= 60 && !other; },
      kReactMs))
      << "the view stayed after the second F12";
}

// While paused no frame ends: F12 draws the view and the frame's activity
// at once all the same.
TEST_F(WindowDisplayTest, F12WhilePausedShowsTheFramesActivityToo) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(WaitForCycling());
  Key("Pause");
  RgbPicture shot, later;
  ASSERT_TRUE(WaitFor([&] { return Screenshot(shot) && Screenshot(later) && shot.rgb == later.rgb; }, kReactMs))
      << "the picture goes on after Pause";
  Key("F12");
  std::set<uint32_t> activity;
  EXPECT_TRUE(WaitFor(
      [&] {
        return Screenshot(shot) && !PaletteCells(shot).empty() && (activity = ActivityColoursIn(shot)).count(0xC0C0C0);
      },
      kReactMs))
      << "no counts in grey under the grid while paused";
}

TEST_F(WindowDisplayTest, AWiderWindowHasBarsLeftAndRight) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(WaitForCycling());
  // 1100x720: the picture 960 wide in between, 70 columns of bar each side.
  Xdotool({"windowsize", "--sync", window_, "1100", "720"});
  RgbPicture shot;
  bool other = false;
  EXPECT_TRUE(WaitFor(
      [&] {
        return Screenshot(shot) && shot.width == 1100 && ColumnIsBlack(shot, 69) && ColumnIsBlack(shot, 1030) &&
               !ColumnIsBlack(shot, 71) && !ColumnIsBlack(shot, 1028) && DistinctReds(shot, other) >= 60;
      },
      kReactMs))
      << "a " << shot.width << "x" << shot.height << " picture";
}

TEST_F(WindowDisplayTest, PauseFreezesThePictureAndTheKeyThatEndsItIsSwallowed) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(WaitForCycling());
  Key("Pause");
  RgbPicture frozen, shot;
  ASSERT_TRUE(WaitFor(
      [&] {
        const RgbPicture before = frozen;
        return Screenshot(frozen) && frozen.rgb == before.rgb;
      },
      kReactMs))
      << "the picture never stood still";
  EXPECT_TRUE(HoldsFor([&] { return Screenshot(shot) && shot.rgb == frozen.rgb; }, 500))
      << "the picture moved while paused";
  Key("space");
  EXPECT_TRUE(WaitFor([&] { return Screenshot(shot) && shot.rgb != frozen.rgb; }, kReactMs))
      << "the picture stood still after the pause";
  ExpectThreeKeysToTextMode();
}

TEST_F(WindowDisplayTest, CtrlF5SavesTheFrameUnderTheFirstFreeName) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(WaitForCycling());
  ASSERT_TRUE(WriteFile(folder_.Path("palette-demo-001.png"), "mine"));
  Key("ctrl+F5");
  IndexedPicture saved;
  EXPECT_TRUE(WaitFor([&] { return ReadIndexedPng(folder_.Path("palette-demo-002.png"), saved); }, kReactMs))
      << "no indexed PNG saved as palette-demo-002.png";
  EXPECT_EQ(saved.width, 320);
  EXPECT_EQ(saved.height, 200);
  EXPECT_EQ(ReadFile(folder_.Path("palette-demo-001.png")), "mine") << "an existing file was overwritten";
}

// Ctrl+F5 and Alt+Enter are the host's: the program still needs all three
// keys afterwards.
TEST_F(WindowDisplayTest, TheHostKeysNeverReachTheProgram) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(WaitForCycling());
  Key("ctrl+F5");
  ASSERT_TRUE(WaitFor([&] { return Exists(folder_.Path("palette-demo-001.png")); }, kReactMs))
      << "Ctrl+F5 saved nothing";
  Key("alt+Return");
  Key("alt+KP_Enter");
  ExpectThreeKeysToTextMode();
}

// This screen has no window manager to act on a full-screen request:
// Alt+Enter has the window cover the 1280x1024 screen itself, the picture
// whole at 1280x960 between bars above and below, and a second Alt+Enter
// puts it back.
TEST_F(WindowDisplayTest, AltEnterWithoutAWindowManagerCoversTheScreen) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(WaitForCycling());
  const auto row_is_black = [](const RgbPicture& picture, int y) {
    for (int x = 0; x < picture.width; ++x) {
      const unsigned char* p = picture.At(x, y);
      if (p[0] || p[1] || p[2]) return false;
    }
    return true;
  };
  Key("alt+Return");
  RgbPicture shot;
  bool other = false;
  EXPECT_TRUE(WaitFor(
      [&] {
        return Screenshot(shot) && shot.width == 1280 && shot.height == 1024 && row_is_black(shot, 31) &&
               !row_is_black(shot, 32) && !row_is_black(shot, 991) && row_is_black(shot, 992) &&
               !ColumnIsBlack(shot, 1279) && DistinctReds(shot, other) >= 60;
      },
      kReactMs))
      << "a " << shot.width << "x" << shot.height << " window";
  EXPECT_NE(Xdotool({"getwindowgeometry", window_}).find("Position: 0,0"), std::string::npos);
  Key("alt+Return");
  EXPECT_TRUE(WaitFor([&] { return Screenshot(shot) && shot.width == 960 && shot.height == 720; }, kReactMs))
      << "a " << shot.width << "x" << shot.height << " window after the second Alt+Enter";
}

TEST_F(WindowDisplayTest, KeysInTheWindowMoveTheProgramOnToTheClosingText) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(WaitForCycling());
  ExpectThreeKeysToTextMode();
}

// Standard input at /dev/null: the window is the keyboard, from the intro to
// the last key, whose code is the exit status.
TEST_F(WindowDisplayTest, FromTheFirstKeyToTheLastWithStandardInputAtDevNull) {
  ASSERT_NO_FATAL_FAILURE(StartProgram(true));
  RgbPicture shot;
  EXPECT_TRUE(WaitFor([&] { return Screenshot(shot) && RowsWithInk(shot) == kIntroRows; }, kReactMs))
      << RowsWithInk(shot);
  EXPECT_EQ(shot.width * 3, shot.height * 4);
  Key("Return");
  ASSERT_NO_FATAL_FAILURE(WaitForCycling());
  bool other = false;
  Key("Return");
  ASSERT_TRUE(WaitFor([&] { return Screenshot(shot) && (DistinctReds(shot, other), other); }, kReactMs))
      << "no noise picture after the key";
  Key("a");
  ASSERT_TRUE(WaitFor([&] { return Screenshot(shot) && AllBlack(shot); }, kReactMs)) << "no fade-out after the key";
  Key("b");
  EXPECT_TRUE(WaitFor([&] { return Screenshot(shot) && RowsWithInk(shot) == kClosingRows; }, kReactMs))
      << RowsWithInk(shot);
  Key("Return");
  EXPECT_EQ(program_.Wait(10000), 13);
  EXPECT_NE(program_.Out().find("Hit any key to exit ..."), std::string::npos);
  EXPECT_EQ(program_.Err(), "");
}

TEST_F(WindowDisplayTest, CtrlF5SavesTheTextScreenAt720x400) {
  ASSERT_NO_FATAL_FAILURE(StartProgram(true));
  RgbPicture shot;
  ASSERT_TRUE(WaitFor([&] { return Screenshot(shot) && RowsWithInk(shot) == kIntroRows; }, kReactMs));
  Key("ctrl+F5");
  IndexedPicture saved;
  EXPECT_TRUE(WaitFor([&] { return ReadIndexedPng(folder_.Path("palette-demo-001.png"), saved); }, kReactMs))
      << "no indexed PNG saved as palette-demo-001.png";
  EXPECT_EQ(saved.width, 720);
  EXPECT_EQ(saved.height, 400);
}

#ifdef PALETTE_DEMO_TEST_X11
TEST_F(WindowDisplayTest, ClosingTheWindowAtTheIntroIsTheBreakKey) {
  ASSERT_NO_FATAL_FAILURE(StartProgram(true));
  RgbPicture shot;
  ASSERT_TRUE(WaitFor([&] { return Screenshot(shot) && ShowsText(shot); }, 10000)) << "no intro";
  ASSERT_TRUE(AskToClose(screen_.display(), window_));
  EXPECT_EQ(program_.Wait(10000), 130);
  EXPECT_EQ(program_.Err(), "");
  EXPECT_EQ(program_.Out().find("All done."), std::string::npos);
}

TEST_F(WindowDisplayTest, ClosingTheWindowIsTheBreakKey) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  // In the graphics: the fan's first lines.
  RgbPicture shot;
  bool other = true;
  ASSERT_TRUE(WaitFor([&] { return Screenshot(shot) && DistinctReds(shot, other) > 1 && !other; }, 10000))
      << "no fan drawn";
  ASSERT_TRUE(AskToClose(screen_.display(), window_));
  EXPECT_EQ(program_.Wait(10000), 130);
  EXPECT_EQ(program_.Err(), "");
}
#endif

// X servers of every depth, found out before `auto` chooses: at 16 and 24
// bits the window shows the fan (at 16, RGB565 has 32 shades of red for the
// DAC's 64), whether named or chosen by `auto`, and at 8 bits with a
// colour-mapped default visual too, the colour map the DAC. Where the window
// cannot draw (an 8-bit server whose colours are fixed), it says so in one
// line and `auto` goes on (standard output no terminal: no display, and the
// input's end at /dev/null is the end).
struct XServer {
  int depth;
  int visual_class;  // of the default visual; -1 the server's own
  int shades;        // of red the fan shows; 0 for no window
};

void PrintTo(const XServer& server, std::ostream* out) {
  *out << server.depth << " bits, default visual class " << server.visual_class;
}

class EveryDepth : public WindowDisplayTest, public ::testing::WithParamInterface<XServer> {
 protected:
  void SetUp() override {
    WindowDisplayTest::SetUp();
    if (IsSkipped()) return;
    if (GetParam().visual_class >= 0) {
      // The screen again, with the class asked for.
      screen_.Stop();
      ASSERT_TRUE(screen_.Start(GetParam().depth, GetParam().visual_class)) << "Xvfb did not start";
    }
  }
  int Depth() const override { return GetParam().depth; }
};

TEST_P(EveryDepth, TheWindowShowsTheFanOrSaysWhyAndAutoGoesOn) {
  if (GetParam().shades == 0) {
    RunOptions options;
    options.environment = {"DISPLAY=" + screen_.display(), "SDL_VIDEODRIVER=x11", "WAYLAND_DISPLAY", kLeaks};
    options.timeout_ms = 10000;
    const ProgramRun window = RunProcess({ProgramPath(), "--display=window", "--keys=a"}, options);
    EXPECT_EQ(window.status, 64);
    EXPECT_EQ(window.err,
              "palette-demo: --display=window: the display's pixels are of no kind the window can draw in "
              "(SDL_PIXELFORMAT_UNKNOWN)\n");
    const ProgramRun automatic = RunProcess({ProgramPath()}, options);
    EXPECT_EQ(automatic.status, 66) << automatic.err;
    EXPECT_NE(automatic.out.find("Hit any key to continue"), std::string::npos);
    return;
  }
  ASSERT_TRUE(program_.Start({ProgramPath()}, {"DISPLAY=" + screen_.display(), "WAYLAND_DISPLAY", kLeaks},
                             folder_.path()));
  program_.Write("\r");
  ASSERT_TRUE(WaitFor([&] { return !(window_ = FindWindow()).empty(); }, 10000))
      << "no window appeared: " << program_.Err();
  const int shades = GetParam().shades;
  RgbPicture shot;
  bool other = true;
  EXPECT_TRUE(WaitFor([&] { return Screenshot(shot) && DistinctReds(shot, other) >= shades && !other; }, kFanMs))
      << "no cycling fan of " << shades << " red shades: " << DistinctReds(shot, other) << (other ? " and more" : "")
      << "; " << program_.Err();
  EXPECT_EQ(shot.width, 960);
  RgbPicture later;
  EXPECT_TRUE(WaitFor([&] { return Screenshot(later) && later.rgb != shot.rgb; }, kReactMs))
      << "the colours stand still";
  EXPECT_EQ(program_.Err(), "");
}

INSTANTIATE_TEST_SUITE_P(XServers, EveryDepth,
                         ::testing::Values(XServer{8, -1, 60}, XServer{8, 2, 0}, XServer{16, -1, 30},
                                           XServer{24, -1, 60}),
                         [](const ::testing::TestParamInfo<XServer>& server) {
                           return std::to_string(server.param.depth) + "Bits" +
                                  (server.param.visual_class >= 0 ? "Class" + std::to_string(server.param.visual_class)
                                                                  : std::string());
                         });

#ifdef PALETTE_DEMO_HAVE_WEBP_DEMUX
// Ways out while the fan is drawn, a recording under way: the break key ends
// the program there and then, not once the fan is complete (201 frames,
// 2.87 s); the X server killed under the window ends it too, with one line.
// Either way the recording is complete and holds the frames shown.
class WaysOutDuringTheFan : public WindowDisplayTest {
 protected:
  void EndWhileTheFanIsDrawn(bool kill_server, int status, const std::string& message) {
    const std::string recording = folder_.Path("fan.webp");
    ASSERT_NO_FATAL_FAILURE(StartProgram(false, {"--record=" + recording}));
    RgbPicture shot;
    bool other = true;
    ASSERT_TRUE(WaitFor([&] { return Screenshot(shot) && DistinctReds(shot, other) > 1 && !other; }, 10000))
        << "no fan drawn";
    if (kill_server) {
      screen_.Stop();
    } else {
      Key("ctrl+c");
    }
    EXPECT_EQ(program_.Wait(10000), status);
    EXPECT_EQ(program_.Err(), message);
    EXPECT_FALSE(Exists(recording + ".part"));
    const std::vector<AnimationFrame> frames = DecodeWebp(recording);
    ASSERT_FALSE(frames.empty()) << "no complete recording";
    if (!kill_server) EXPECT_LT(frames.back().end_ms, 2868) << "the break key waited for the whole fan";
  }
};

TEST_F(WaysOutDuringTheFan, TheBreakKeyEndsTheProgramAtOnce) { EndWhileTheFanIsDrawn(false, 130, ""); }

TEST_F(WaysOutDuringTheFan, TheDisplayLostEndsItWithOneLine) {
  EndWhileTheFanIsDrawn(true, 69, "palette-demo: --display=window: the display was lost\n");
}

// Another client destroying the window (xdotool windowclose, as a task
// manager or a script would) is the user closing it: the break key's way
// out, whether the window was being drawn or stood still awaiting a key,
// with the terminal the program took raw given back as it was and the
// recording complete.
class TheWindowDestroyed : public WindowDisplayTest {
 protected:
  void DestroyAndExpectTheBreakKey(bool still) {
    if (!HaveTool("tmux")) GTEST_SKIP() << "tmux is not installed";
    const std::string recording = folder_.Path("x.webp");
    const std::string command = "stty -g > " + folder_.Path("before") + "; env -u WAYLAND_DISPLAY DISPLAY=" +
                                screen_.display() + " SDL_VIDEODRIVER=x11 " + kLeaks + " " + ProgramPath() +
                                " --display=window --record=" + recording + " 2>" + folder_.Path("err") +
                                "; echo $? > " + folder_.Path("status") + "; stty -g > " + folder_.Path("after") +
                                "; sleep 60";
    ASSERT_TRUE(terminal_.Start(80, 25, command));
    ASSERT_TRUE(WaitFor([&] { return !(window_ = FindWindow()).empty(); }, 10000)) << "no window appeared";
    terminal_.SendKeys({"Enter"});
    RgbPicture shot, before;
    bool other = true;
    if (still) {
      ASSERT_NO_FATAL_FAILURE(WaitForCycling());
      terminal_.SendKeys({"Enter"});
      // The noise picture faded in, awaiting a key: nothing more is drawn.
      ASSERT_TRUE(WaitFor(
          [&] {
            before = shot;
            return Screenshot(shot) && (DistinctReds(shot, other), other) && shot.rgb == before.rgb;
          },
          kReactMs))
          << "no noise picture standing still";
    } else {
      ASSERT_TRUE(WaitFor([&] { return Screenshot(shot) && DistinctReds(shot, other) > 1 && !other; }, 10000))
          << "no fan drawn";
    }
    Xdotool({"windowclose", window_});
    ASSERT_TRUE(WaitFor([&] { return Exists(folder_.Path("after")); }, 10000)) << terminal_.Capture();
    EXPECT_EQ(ReadFile(folder_.Path("status")), "130\n");
    EXPECT_EQ(ReadFile(folder_.Path("err")), "");
    EXPECT_EQ(ReadFile(folder_.Path("after")), ReadFile(folder_.Path("before"))) << "the terminal was not given back";
    EXPECT_FALSE(Exists(recording + ".part"));
    EXPECT_FALSE(DecodeWebp(recording).empty()) << "no complete recording";
  }

  Tmux terminal_;
};

TEST_F(TheWindowDestroyed, WhileTheFanIsDrawnIsTheBreakKey) { DestroyAndExpectTheBreakKey(false); }

TEST_F(TheWindowDestroyed, WhileItStandsStillIsTheBreakKey) { DestroyAndExpectTheBreakKey(true); }
#endif

}  // namespace

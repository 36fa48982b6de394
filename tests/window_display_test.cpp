// The window display end to end, on a private Xvfb screen with SDL's x11
// driver: the fan in red shades at 4:3, keys sent to the window moving the
// program on, Pause freezing the picture, the two host keys kept from the
// program, and closing the window as the break key. Screenshots and the
// close request go through Xlib, keys and window searches through xdotool.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/display_support.h"

#ifdef PALETTE_DEMO_TEST_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace display_test {
namespace {

const std::string kProgram = PALETTE_DEMO_PROGRAM;
// Sanitizer builds: leaks inside SDL's own libraries are not ours.
const std::string kLeaks = std::string("LSAN_OPTIONS=suppressions=") + PALETTE_DEMO_SOURCE_DIR +
                           "/tests/third-party.supp:print_suppressions=0";

#ifdef PALETTE_DEMO_TEST_X11
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// The window's pixels as RGB, straight from the X server.
bool GrabWindow(const std::string& display, const std::string& window, RgbPicture& picture) {
  Display* x = XOpenDisplay(display.c_str());
  if (!x) return false;
  XSetErrorHandler(IgnoreXErrors);
  const Window id = static_cast<Window>(std::stoul(window));
  XWindowAttributes attributes;
  bool ok = false;
  if (XGetWindowAttributes(x, id, &attributes)) {
    XImage* image = XGetImage(x, id, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image) {
      picture.width = attributes.width;
      picture.height = attributes.height;
      picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
      for (int y = 0; y < picture.height; ++y) {
        for (int row_x = 0; row_x < picture.width; ++row_x) {
          const unsigned long pixel = XGetPixel(image, row_x, y);
          unsigned char* rgb = &picture.rgb[(static_cast<size_t>(y) * picture.width + row_x) * 3];
          rgb[0] = static_cast<unsigned char>((pixel & image->red_mask) >> 16);
          rgb[1] = static_cast<unsigned char>((pixel & image->green_mask) >> 8);
          rgb[2] = static_cast<unsigned char>(pixel & image->blue_mask);
        }
      }
      XDestroyImage(image);
      ok = true;
    }
  }
  XCloseDisplay(x);
  return ok;
}
#endif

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
    ASSERT_TRUE(screen_.Start()) << "Xvfb did not start";
    folder_ = TempFolder();
  }

  // Starts the program and passes the intro with a key on standard input;
  // the window's id.
  std::string StartProgram() {
    const bool started = program_.Start({kProgram, "--display=window"},
                                        {"DISPLAY=" + screen_.display(), "SDL_VIDEODRIVER=x11", "WAYLAND_DISPLAY", kLeaks},
                                        folder_);
    EXPECT_TRUE(started);
    program_.Write("\r");
    std::string id;
    WaitFor(
        [&] {
          id = Xdotool({"search", "--name", "^palette-demo$"});
          return !id.empty();
        },
        10000);
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    return id;
  }

  std::string Xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), {"env", "DISPLAY=" + screen_.display(), "xdotool"});
    return RunTool(args, 10000);
  }

  void Key(const std::string& window, const std::string& key) { Xdotool({"key", "--window", window, key}); }

  bool Screenshot(const std::string& window, RgbPicture& picture) {
#ifdef PALETTE_DEMO_TEST_X11
    return GrabWindow(screen_.display(), window, picture);
#else
    (void)window;
    (void)picture;
    return false;
#endif
  }

  VirtualScreen screen_;
  std::string folder_;
  Child program_;
};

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

TEST_F(WindowDisplayTest, FanAtFourThreeKeysPauseAndHostKeys) {
  const std::string window = StartProgram();
  ASSERT_FALSE(window.empty()) << "no window appeared: " << program_.Err();
  EXPECT_NE(Xdotool({"getwindowgeometry", window}).find("960x720"), std::string::npos);

  // The fan is drawn in about 4.6 s; then the colours cycle.
  RgbPicture shot;
  int reds = 0;
  bool other = true;
  ASSERT_TRUE(WaitFor(
      [&] {
        if (!Screenshot(window, shot)) return false;
        reds = DistinctReds(shot, other);
        return reds >= 60 && !other;
      },
      15000))
      << reds << " reds, other colours: " << other;
  EXPECT_EQ(shot.width, 960);
  EXPECT_EQ(shot.height, 720);
  EXPECT_FALSE(ColumnIsBlack(shot, 5));
  usleep(1500000);

  // Pause freezes the picture; the next key goes on and is swallowed (were
  // it not, it would end the cycling).
  Key(window, "Pause");
  usleep(300000);
  RgbPicture first, second;
  ASSERT_TRUE(Screenshot(window, first));
  usleep(400000);
  ASSERT_TRUE(Screenshot(window, second));
  EXPECT_TRUE(first.rgb == second.rgb) << "the picture moved while paused";
  Key(window, "space");
  usleep(400000);
  ASSERT_TRUE(Screenshot(window, second));
  EXPECT_FALSE(first.rgb == second.rgb) << "the picture stood still after the pause";
  DistinctReds(second, other);
  EXPECT_FALSE(other) << "the key that ended the pause reached the program";

  // Wider than 4:3: bars left and right, the picture 960 wide in between.
  Xdotool({"windowsize", "--sync", window, "1100", "720"});
  usleep(300000);
  ASSERT_TRUE(Screenshot(window, shot));
  ASSERT_EQ(shot.width, 1100);
  EXPECT_TRUE(ColumnIsBlack(shot, 69));
  EXPECT_TRUE(ColumnIsBlack(shot, 1030));
  EXPECT_FALSE(ColumnIsBlack(shot, 71));
  EXPECT_FALSE(ColumnIsBlack(shot, 1028));
  EXPECT_GE(DistinctReds(shot, other), 60);

  // Ctrl+F5 saves the frame under the first free name, never over a file.
  {
    FILE* taken = fopen((folder_ + "/palette-demo-001.png").c_str(), "w");
    fputs("mine", taken);
    fclose(taken);
  }
  Key(window, "ctrl+F5");
  RgbPicture saved;
  EXPECT_TRUE(WaitFor([&] { return ReadPng(folder_ + "/palette-demo-002.png", saved); }, 5000));
  EXPECT_EQ(saved.width, 320);
  EXPECT_EQ(saved.height, 200);
  EXPECT_EQ(ReadWholeFile(folder_ + "/palette-demo-001.png"), "mine");

  // Ctrl+F5 and Alt+Enter never reach the program: the cycling goes on
  // until a key does.
  Key(window, "alt+Return");
  usleep(500000);
  ASSERT_TRUE(Screenshot(window, shot));
  DistinctReds(shot, other);
  EXPECT_FALSE(other) << "a host key ended the cycling";

  // The keys that end the cycling, follow the fade-in and the fade-out.
  Key(window, "Return");
  ASSERT_TRUE(WaitFor(
      [&] {
        DistinctReds(shot, other);
        return Screenshot(window, shot) && other;
      },
      5000))
      << "no noise picture after the key";
  usleep(1200000);
  Key(window, "x");
  usleep(1200000);
  Key(window, "y");
  EXPECT_TRUE(WaitFor([&] { return Xdotool({"search", "--name", "^palette-demo$"}).empty(); }, 5000))
      << "the window stayed open in text mode";
  // The window is gone: the last key comes from standard input.
  program_.Write("q");
  EXPECT_EQ(program_.Wait(10000), 'q');
  EXPECT_NE(program_.Out().find("All done."), std::string::npos);
  EXPECT_EQ(program_.Err(), "");
}

#ifdef PALETTE_DEMO_TEST_X11
// What a window manager sends when the user closes a window.
void AskToClose(const std::string& display, const std::string& window) {
  Display* x = XOpenDisplay(display.c_str());
  ASSERT_NE(x, nullptr);
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = static_cast<Window>(std::stoul(window));
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, event.xclient.window, False, NoEventMask, &event);
  XCloseDisplay(x);
}

TEST_F(WindowDisplayTest, ClosingTheWindowIsTheBreakKey) {
  const std::string window = StartProgram();
  ASSERT_FALSE(window.empty()) << "no window appeared: " << program_.Err();
  usleep(500000);
  AskToClose(screen_.display(), window);
  EXPECT_EQ(program_.Wait(10000), 130);
  EXPECT_EQ(program_.Err(), "");
}
#endif

TEST(WindowChoiceTest, NoDisplayServerIsAClearError) {
#ifndef PALETTE_DEMO_HAVE_SDL
  GTEST_SKIP() << "the program is built without SDL2, so without the window";
#endif
  int status = -1;
  // A display that nothing answers on.
  const std::string folder = TempFolder();
  Child program;
  ASSERT_TRUE(program.Start({kProgram, "--display=window", "--keys=a"},
                            {"DISPLAY=:9876", "SDL_VIDEODRIVER=x11", "WAYLAND_DISPLAY", kLeaks}, folder));
  status = program.Wait(10000);
  EXPECT_EQ(status, 64);
  EXPECT_NE(program.Err().find("--display=window: no display server answers"), std::string::npos) << program.Err();
  EXPECT_EQ(program.Err().find('\n'), program.Err().size() - 1) << "more than one line";
  EXPECT_EQ(program.Out(), "");
}

}  // namespace
}  // namespace display_test

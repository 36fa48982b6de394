// A private X screen for the tests: an Xvfb server, 1280x1024 in 24-bit
// colour unless another depth (and the class of its default visual, X's
// StaticGray 0 to DirectColor 5) is asked for, on the first free display
// number (of those that PALETTE_DEMO_TEST_DISPLAY=N or N-M names, where it
// is set), stopped when it goes out of scope.
#pragma once

#include <sys/types.h>

#include <string>

namespace test_support {

class VirtualScreen {
 public:
  VirtualScreen() = default;
  VirtualScreen(const VirtualScreen&) = delete;
  VirtualScreen& operator=(const VirtualScreen&) = delete;
  ~VirtualScreen();

  bool Start(int depth = 24, int visual_class = -1);
  // The server gone, as if killed under its clients.
  void Stop();
  // ":N", for DISPLAY.
  const std::string& display() const { return display_; }

 private:
  bool StartOn(const char* number, int depth, int visual_class);

  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace test_support

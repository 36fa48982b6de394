// A private X screen for the tests: an Xvfb server, 1280x1024 in 24-bit
// colour, on the first free display number (of those that
// PALETTE_DEMO_TEST_DISPLAY=N or N-M names, where it is set), stopped when
// it goes out of scope.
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

  bool Start();
  // The server gone, as if killed under its clients.
  void Stop();
  // ":N", for DISPLAY.
  const std::string& display() const { return display_; }

 private:
  bool StartOn(const char* number);

  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace test_support

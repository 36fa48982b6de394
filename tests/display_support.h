// What the end-to-end display tests need around the program: child
// processes with time limits, a private tmux server, a private Xvfb screen,
// and PNG pictures read back as RGB.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace display_test {

// Whether `tool` is on the PATH.
bool HaveTool(const std::string& tool);

// Runs `argv` to the end, at most `timeout_ms`; its standard output, and
// the exit status in `status` (-1 when it was killed for taking too long).
std::string RunTool(const std::vector<std::string>& argv, int timeout_ms = 10000, int* status = nullptr);

// Calls `done` every 50 ms until it is true or `timeout_ms` have gone by.
bool WaitFor(const std::function<bool()>& done, int timeout_ms);

// A process in the background: standard input a pipe we hold, standard
// output and error into files. Killed when it goes out of scope.
class Child {
 public:
  ~Child();
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
             const std::string& folder);
  void Write(const std::string& bytes);
  // The exit status, or -1 if it has not ended within `timeout_ms`.
  int Wait(int timeout_ms);
  std::string Out() const;
  std::string Err() const;

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int status_ = -1;
  std::string out_path_, err_path_;
};

// A tmux server of our own (its own socket), with one session.
class Tmux {
 public:
  ~Tmux();
  bool Start(int columns, int rows, const std::string& command);
  std::string Capture(bool with_escapes);
  void SendKeys(const std::vector<std::string>& keys);
  std::string Format(const std::string& format);  // tmux display -p
  void Resize(int columns, int rows);

 private:
  std::vector<std::string> Command(std::vector<std::string> args) const;
  std::string socket_;
};

// An Xvfb screen of our own, 1280x1024; the server picks a free display.
class VirtualScreen {
 public:
  ~VirtualScreen();
  bool Start();
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

struct RgbPicture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};
bool ReadPng(const std::string& path, RgbPicture& picture);

// A fresh empty folder.
std::string TempFolder();
std::string ReadWholeFile(const std::string& path);

}  // namespace display_test

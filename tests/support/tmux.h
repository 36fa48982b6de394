// A terminal for the tests: a tmux server of our own (its own socket, no
// configuration file) with one session running a command, driven by keys
// and read back as the text the pane shows.
#pragma once

#include <string>
#include <vector>

namespace test_support {

class Tmux {
 public:
  Tmux() = default;
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;
  ~Tmux() { Kill(); }

  // A new server whose one session, `columns` x `rows`, runs `command`.
  bool Start(int columns, int rows, const std::string& command);
  // The pane's text, with its colours as escape sequences if asked.
  std::string Capture(bool with_escapes = false);
  // tmux key names (Enter, C-c, F1) or literal text.
  void SendKeys(const std::vector<std::string>& keys);
  // A tmux format such as #{alternate_on}, as the pane has it.
  std::string Format(const std::string& format);
  void Resize(int columns, int rows);
  // Appends everything the pane's program writes to the file `path`.
  void PipePane(const std::string& path);
  // Until the pane shows `text`, at most `timeout_ms`.
  bool WaitForText(const std::string& text, int timeout_ms);
  void Kill();

 private:
  std::string Run(std::vector<std::string> args);
  std::string socket_;
};

}  // namespace test_support

// The tmux driver: each call is one tmux client command on our socket.
#include "tests/support/tmux.h"

#include <unistd.h>

#include "tests/support/process.h"

namespace test_support {

namespace {

// Together with the process id this makes each socket name distinct, both within one test program
// and between several running at once.
int g_servers = 0;

}  // namespace

// Gives the command's output, or an empty string if it failed or ran over 10 seconds; the caller
// can't tell that from a command that printed nothing.
std::string Tmux::Run(std::vector<std::string> args) {
  args.insert(args.begin(), {"tmux", "-L", socket_, "-f", "/dev/null"});
  RunOptions options;
  options.timeout_ms = 10000;
  const ProgramRun run = RunProcess(args, options);
  return run.status == 0 ? run.out : std::string();
}

// Returns once the detached session exists, which may be before `command` has drawn anything;
// WaitForText covers that gap. A server left from an earlier Start is ended first, while `socket_`
// still names it.
bool Tmux::Start(int columns, int rows, const std::string& command) {
  Kill();
  socket_ = "palette-demo-test-" + std::to_string(getpid()) + "-" + std::to_string(++g_servers);
  std::vector<std::string> args = {"tmux",
                                   "-L",
                                   socket_,
                                   "-f",
                                   "/dev/null",
                                   "new-session",
                                   "-d",
                                   "-s",
                                   "test",
                                   "-x",
                                   std::to_string(columns),
                                   "-y",
                                   std::to_string(rows),
                                   command};
  RunOptions options;
  options.timeout_ms = 10000;
  return RunProcess(args, options).status == 0;
}

std::string Tmux::Capture(bool with_escapes) {
  std::vector<std::string> args = {"capture-pane", "-p", "-t", "test"};
  if (with_escapes) args.push_back("-e");
  return Run(args);
}

void Tmux::SendKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"send-keys", "-t", "test"};
  args.insert(args.end(), keys.begin(), keys.end());
  Run(args);
}

std::string Tmux::Format(const std::string& format) {
  // display-message ends its text with a newline, which would spoil comparisons with the bare
  // value.
  std::string text = Run({"display-message", "-p", "-t", "test", format});
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

void Tmux::Resize(int columns, int rows) {
  Run({"resize-window", "-t", "test", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

// tmux hands this command to a shell, so `path` must not contain a single quote.
void Tmux::PipePane(const std::string& path) { Run({"pipe-pane", "-O", "-t", "test", "cat >> '" + path + "'"}); }

bool Tmux::WaitForText(const std::string& text, int timeout_ms) {
  return WaitFor([&] { return Capture().find(text) != std::string::npos; }, timeout_ms);
}

// An empty `socket_` means there is no server to end, so a second call, or the destructor after
// it, does nothing.
void Tmux::Kill() {
  if (socket_.empty()) return;
  Run({"kill-server"});
  socket_.clear();
}

}  // namespace test_support

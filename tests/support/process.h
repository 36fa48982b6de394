// Child processes for the tests: a run to the end with a time limit (the
// built program or any tool), a process left running in the background,
// and waiting on a condition with a deadline.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <vector>

namespace test_support {

// The built program, as the build knows it.
const std::string& ProgramPath();

struct RunOptions {
  std::string input;                     // standard input, closed after it
  int input_fd = -1;                     // or standard input from this descriptor, shared with the child
  std::vector<std::string> environment;  // NAME=VALUE sets NAME, a bare NAME unsets it
  std::string folder;                    // the working folder; empty: the test's own
  int timeout_ms = 60000;                // then the child is killed (status 128 + SIGKILL)
  long file_size_limit_bytes = -1;       // every file it writes stops there (SIGXFSZ), as `ulimit -f`
};

struct ProgramRun {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
  long peak_rss_kb = 0;  // the child's peak resident memory
  bool timed_out = false;
};

// Runs `argv` (argv[0] looked up on the PATH) to its end or the time limit.
ProgramRun RunProcess(const std::vector<std::string>& argv, const RunOptions& options = {});

// Runs the built program with `args`.
ProgramRun RunProgram(const std::vector<std::string>& args, const RunOptions& options);
ProgramRun RunProgram(const std::vector<std::string>& args, const std::string& input = "", int timeout_s = 60);

// Runs `body` in a forked copy of this process; its return value is the
// exit status. For a measurement that must not see this process's history
// (peak memory).
ProgramRun RunForked(const std::function<int()>& body, int timeout_ms = 60000);

// Starts the built program with `args` on a new pseudo-terminal of
// `columns` x `rows`, its standard error into `err_path`, its environment
// only TERM=xterm-256color and `environment` (NAME=VALUE each). Returns its
// pid, or -1; `master` is the terminal's other side, ours to read and close,
// and `modes_before` the terminal's modes before the program could change
// them.
pid_t StartOnPty(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                 unsigned short columns, unsigned short rows, const std::string& err_path, int& master,
                 struct termios* modes_before = nullptr);

// Whether `tool` is on the PATH.
bool HaveTool(const std::string& tool);

// Milliseconds of the steady clock.
int64_t NowMs();

// Calls `done` every 50 ms until it is true or `timeout_ms` have gone by.
bool WaitFor(const std::function<bool()>& done, int timeout_ms);
// Calls `holds` every 50 ms for `duration_ms`; false as soon as it is not
// true. For what must not happen within a span of time.
bool HoldsFor(const std::function<bool()>& holds, int duration_ms);

// A process in the background: standard input a pipe we hold, standard
// output and error into files in `folder`, which is also its working folder.
// Killed when it goes out of scope, and with the test however it ends.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();

  // With `input_null`, standard input is /dev/null instead of the pipe.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
             const std::string& folder, bool input_null = false);
  void Write(const std::string& bytes);
  void CloseInput();
  // The exit status, or -1 if it has not ended within `timeout_ms`.
  int Wait(int timeout_ms);
  pid_t pid() const { return pid_; }
  std::string Out() const;
  std::string Err() const;

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int status_ = -1;
  std::string out_path_, err_path_;
};

}  // namespace test_support

// Child processes for the tests: fork and exec with pipes or files around
// them, time limits, and the status and peak memory back from wait4.
#include "tests/support/process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <utmp.h>

#include <sstream>

#include "tests/support/files.h"

namespace test_support {

namespace {

// Starts programs as forked children and turns each end into one number, the exit status or 128
// plus the signal. RunProcess feeds and reads its child through pipes in one poll loop under a
// deadline, and both forms of RunProgram lead to it. RunForked calls a function instead of exec,
// while StartOnPty and Child leave the process running for the caller to wait on. Deadlines are
// points on NowMs's clock, checked between short sleeps or polls. This counter numbers the output
// files of Child objects, so that several in one folder keep apart.
int g_unique = 0;

// The pointers lead into `strings`, which must outlive the result and stay unchanged; the closing
// null is what exec stops at.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(&s[0]);
  pointers.push_back(nullptr);
  return pointers;
}

// An exit with 3 gives 3, a death by SIGKILL (9) gives 137. The result is not negative, which
// leaves -1 free for a child that has not ended or was cut off.
int StatusOf(int wait_status) {
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

// In the child, before exec: what every child of a test gets.
void PrepareChild(const std::vector<std::string>& environment, const std::string& folder) {
  // The test ignores SIGPIPE for its own writes; an ignored signal would
  // outlive exec and change how the program meets a closed pipe.
  signal(SIGPIPE, SIG_DFL);
  prctl(PR_SET_PDEATHSIG, SIGKILL);  // gone with the test, however it ends
  if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
  for (const std::string& setting : environment) {
    // Split at the first '=': `A=b=c` sets A to `b=c`, and `A=` sets it to nothing. As this comes
    // before execvp, a PATH set here is also the one the program is looked up on.
    const size_t equals = setting.find('=');
    if (equals == std::string::npos) {
      unsetenv(setting.c_str());
    } else {
      setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
  }
}

// Waits for `pid` until `until_ms`; then kills it. The status, or -1 when it
// had to be killed; its resource use in `usage`.
int WaitOrKill(pid_t pid, int64_t until_ms, rusage* usage) {
  int status = 0;
  for (;;) {
    // Asked before the clock is read, so a child that has already ended gives its status even when
    // the deadline has passed.
    const pid_t done = wait4(pid, &status, WNOHANG, usage);
    if (done == pid) return StatusOf(status);
    if (done < 0 && errno != EINTR) return -1;
    if (NowMs() >= until_ms) {
      kill(pid, SIGKILL);
      // Reaps the killed child, so that no zombie stays, and still fills in `usage`.
      wait4(pid, &status, 0, usage);
      return -1;
    }
    usleep(5000);
  }
}

// Drain relies on this: on a blocking pipe its loop would hang in read once the pipe is empty.
void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Appends what `fd` has ready; false once it is at its end.
bool Drain(int fd, std::string& text) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Empty but still open is EAGAIN, hence true; end of file or another error is false, and
    // RunProcess then stops polling the pipe.
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

}  // namespace

const std::string& ProgramPath() {
  static const std::string path = PALETTE_DEMO_PROGRAM;
  return path;
}

int64_t NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Input and both outputs are served in the same loop because a child blocked on a full output pipe
// stops reading its input; sending everything first could leave both sides waiting.
ProgramRun RunProcess(const std::vector<std::string>& argv, const RunOptions& options) {
  ProgramRun run;
  signal(SIGPIPE, SIG_IGN);  // a child that stops reading must not end the test
  int in[2] = {-1, -1}, out[2], err[2];
  // Close-on-exec drops the child's spare pipe ends, while the dup2 copies on 0 to 2 stay open. A
  // child that kept the write end of its own input would never see end of file.
  if ((options.input_fd < 0 && pipe2(in, O_CLOEXEC) != 0) || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    run.err = "pipe failed";
    return run;
  }
  std::vector<std::string> args = argv;
  std::vector<char*> pointers = Pointers(args);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(options.input_fd >= 0 ? options.input_fd : in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    PrepareChild(options.environment, options.folder);
    if (options.file_size_limit_bytes >= 0) {
      const rlimit limit = {static_cast<rlim_t>(options.file_size_limit_bytes),
                            static_cast<rlim_t>(options.file_size_limit_bytes)};
      // SIGXFSZ as a shell's `ulimit -f` leaves it: the program's to handle.
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execvp(pointers[0], pointers.data());
    _exit(127);
  }
  // While this process held the write ends, the pipes could not reach end of file.
  close(out[1]);
  close(err[1]);
  int input = -1;
  if (options.input_fd < 0) {
    close(in[0]);
    input = in[1];
    SetNonBlocking(input);
  }
  SetNonBlocking(out[0]);
  SetNonBlocking(err[0]);

  const int64_t until_ms = NowMs() + options.timeout_ms;
  size_t written = 0;
  if (input >= 0 && options.input.empty()) {
    close(input);
    input = -1;
  }
  bool out_open = true, err_open = true;
  int status = 0;
  rusage usage = {};
  bool ended = false;
  // Read until the child has ended (a grandchild may hold the pipes open).
  while (!ended && NowMs() < until_ms) {
    // poll skips a negative descriptor, so a closed stream keeps its place in the array. The 50 ms
    // limit gets the child's end and the deadline checked even when nothing moves.
    pollfd fds[3] = {{out_open ? out[0] : -1, POLLIN, 0}, {err_open ? err[0] : -1, POLLIN, 0}, {input, POLLOUT, 0}};
    poll(fds, 3, 50);
    if (input >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n = write(input, options.input.data() + written, options.input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      // EAGAIN and EINTR are tried again in the next round. Another error, such as EPIPE from a
      // child that closed its input, ends the feeding but not the run.
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == options.input.size()) {
        close(input);
        input = -1;
      }
    }
    if (out_open) out_open = Drain(out[0], run.out);
    if (err_open) err_open = Drain(err[0], run.err);
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) ended = true;
  }
  if (ended) {
    // What it wrote just before it ended.
    if (out_open) Drain(out[0], run.out);
    if (err_open) Drain(err[0], run.err);
    run.status = StatusOf(status);
  } else {
    run.timed_out = true;
    kill(pid, SIGKILL);
    wait4(pid, &status, 0, &usage);
    // Usually 137, but a child that ended just before the kill keeps its own status, with
    // `timed_out` set all the same.
    run.status = StatusOf(status);
  }
  if (input >= 0) close(input);
  close(out[0]);
  close(err[0]);
  run.peak_rss_kb = usage.ru_maxrss;
  return run;
}

ProgramRun RunProgram(const std::vector<std::string>& args, const RunOptions& options) {
  std::vector<std::string> argv = {ProgramPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv, options);
}

ProgramRun RunProgram(const std::vector<std::string>& args, const std::string& input, int timeout_s) {
  RunOptions options;
  options.input = input;
  options.timeout_ms = timeout_s * 1000;
  return RunProgram(args, options);
}

// Nothing is captured, so `out` and `err` stay empty. Only the low 8 bits of the body's result
// come back: 256 reads as 0.
ProgramRun RunForked(const std::function<int()>& body, int timeout_ms) {
  ProgramRun run;
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // _exit keeps the copy from running the test's exit handlers and flushing its stdio buffers a
    // second time.
    _exit(body());
  }
  rusage usage = {};
  run.status = WaitOrKill(pid, NowMs() + timeout_ms, &usage);
  // A run cut off here has status -1, not the 137 that RunProcess gives.
  run.timed_out = run.status < 0;
  run.peak_rss_kb = usage.ru_maxrss;
  return run;
}

pid_t StartOnPty(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                 unsigned short columns, unsigned short rows, const std::string& err_path, int& master,
                 struct termios* modes_before) {
  winsize size = {};
  size.ws_col = columns;
  size.ws_row = rows;
  int slave = -1;
  master = -1;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return -1;
  // Read before the child starts: once it runs, it may have put the
  // terminal into raw mode before this process reads them.
  if (modes_before) tcgetattr(master, modes_before);
  // env takes the first argument without '=' as the command, so the settings must stand before the
  // program's path.
  std::vector<std::string> argv = {"/usr/bin/env", "-i", "TERM=xterm-256color"};
  argv.insert(argv.end(), environment.begin(), environment.end());
  argv.push_back(ProgramPath());
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& a : argv) pointers.push_back(&a[0]);
  pointers.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(master);
    // login_tty puts the terminal on descriptors 0 to 2, so standard error can be moved to the
    // file only after it.
    if (login_tty(slave) != 0) _exit(127);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    execv(pointers[0], pointers.data());
    _exit(127);
  }
  // With this copy closed, reading `master` can report the end once the child's side is gone.
  close(slave);
  if (pid < 0) {
    close(master);
    master = -1;
  }
  return pid;
}

bool HaveTool(const std::string& tool) {
  const char* path = getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (access((folder + "/" + tool).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// The condition is tested before the clock, so it is called at least once, and once more after the
// last sleep.
bool WaitFor(const std::function<bool()>& done, int timeout_ms) {
  const int64_t until_ms = NowMs() + timeout_ms;
  for (;;) {
    if (done()) return true;
    if (NowMs() >= until_ms) return false;
    usleep(50000);
  }
}

// WaitFor turned round: one false ends it, and reaching the deadline is the success.
bool HoldsFor(const std::function<bool()>& holds, int duration_ms) {
  const int64_t until_ms = NowMs() + duration_ms;
  for (;;) {
    if (!holds()) return false;
    if (NowMs() >= until_ms) return true;
    usleep(50000);
  }
}

Child::~Child() {
  CloseInput();
  // A status of 0 or more means Wait has reaped the child, and its pid may by now belong to
  // another process.
  if (pid_ > 0 && status_ < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool Child::Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                  const std::string& folder, bool input_null) {
  const std::string base = folder + "/child" + std::to_string(++g_unique);
  out_path_ = base + ".out";
  err_path_ = base + ".err";
  int in[2];
  if (pipe2(in, O_CLOEXEC) != 0) return false;
  std::vector<std::string> args = argv;
  std::vector<char*> pointers = Pointers(args);
  signal(SIGPIPE, SIG_IGN);
  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    dup2(input_null ? open("/dev/null", O_RDONLY) : in[0], STDIN_FILENO);
    // Opened before PrepareChild changes the folder, so a relative `folder` names the same files
    // here as in Out and Err.
    const int out = open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    PrepareChild(environment, folder);
    execvp(pointers[0], pointers.data());
    _exit(127);
  }
  close(in[0]);
  input_ = in[1];
  return true;
}

// The pipe is blocking, so bytes beyond its free room wait for the child to read. After a failed
// write the input is closed and later calls do nothing.
void Child::Write(const std::string& bytes) {
  if (input_ >= 0 && write(input_, bytes.data(), bytes.size()) < 0) CloseInput();
}

void Child::CloseInput() {
  if (input_ >= 0) close(input_);
  input_ = -1;
}

int Child::Wait(int timeout_ms) {
  // A child can be reaped only once, so its status is kept for later calls; one never started
  // gives -1 at once.
  if (status_ >= 0 || pid_ <= 0) return status_;
  const int64_t until_ms = NowMs() + timeout_ms;
  int status = 0;
  for (;;) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = StatusOf(status);
      return status_;
    }
    if (NowMs() >= until_ms) return -1;
    usleep(10000);
  }
}

// Read anew at each call: while the process runs, this is what it has written so far.
std::string Child::Out() const { return ReadFile(out_path_); }
std::string Child::Err() const { return ReadFile(err_path_); }

}  // namespace test_support

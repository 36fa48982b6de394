// Child processes, tmux, Xvfb and PNG reading for the display tests.
#include "tests/display_support.h"

#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace display_test {

namespace {

// Every deadline here is counted on the monotonic clock, so setting the system time cannot shorten
// or stretch a wait. 2 s and 345,678,901 ns give 2345.
int64_t NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The pointers lead into the caller's strings, which must stay alive and unchanged until the exec.
// The closing null is how execvp finds the end of the arguments.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(&s[0]);
  pointers.push_back(nullptr);
  return pointers;
}

// Waits for `pid` at most `timeout_ms`; kills it if it is still there.
int WaitOrKill(pid_t pid, int timeout_ms) {
  const int64_t until = NowMs() + timeout_ms;
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    // Death by a signal becomes 128 plus its number, as in a shell (SIGKILL, 9, gives 137), which
    // leaves -1 to mean the timeout alone.
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (NowMs() >= until) {
      kill(pid, SIGKILL);
      // SIGKILL cannot be caught, so this wait without a limit is short; it also reaps the
      // process, which would otherwise stay as a zombie.
      waitpid(pid, &status, 0);
      return -1;
    }
    usleep(10000);
  }
}

// Counts across all Child objects of this test process, so two of them started in one folder write
// to child1.out and child2.out rather than to the same file.
int g_unique = 0;

}  // namespace

bool HaveTool(const std::string& tool) {
  const char* path = getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (access((folder + "/" + tool).c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::string TempFolder() {
  // mkdtemp replaces the six X's in place, so it needs a writable string, which then holds the
  // folder's name.
  std::string pattern = "/tmp/palette-demo-test-XXXXXX";
  return mkdtemp(&pattern[0]) ? pattern : std::string("/tmp");
}

std::string ReadWholeFile(const std::string& path) {
  // A file that cannot be opened reads as an empty string, just like an empty one.
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Output is read to its end before the process is waited for. The other way round, a tool that
// fills the pipe would block in its write and never exit.
std::string RunTool(const std::vector<std::string>& argv, int timeout_ms, int* status) {
  int out[2];
  if (pipe(out) != 0) return "";
  std::vector<std::string> args = argv;
  std::vector<char*> pointers = Pointers(args);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDERR_FILENO);
    close(out[0]);
    close(out[1]);
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // gone with the test, however it ends
    execvp(pointers[0], pointers.data());
    // 127 is the shell's status for a command not found. _exit skips the exit handlers and stdio
    // buffers inherited from the test, which would otherwise run and be flushed twice.
    _exit(127);
  }
  // While the parent held this write end open, read would never report the end of the output.
  close(out[1]);
  std::string text;
  const int64_t until = NowMs() + timeout_ms;
  char buffer[65536];
  for (;;) {
    pollfd p = {out[0], POLLIN, 0};
    // One deadline covers all the reads and the wait after them: with 5000 ms given and 1200 gone,
    // poll gets 3800.
    const int left = static_cast<int>(until - NowMs());
    if (left <= 0 || poll(&p, 1, left) <= 0) break;
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  // The exit gets only the time that is left. With none left, WaitOrKill looks once and then
  // kills; the text read so far is still returned.
  const int code = WaitOrKill(pid, static_cast<int>(until - NowMs() > 0 ? until - NowMs() : 0));
  if (status) *status = code;
  return text;
}

bool WaitFor(const std::function<bool()>& done, int timeout_ms) {
  const int64_t until = NowMs() + timeout_ms;
  for (;;) {
    // Asked before the clock is looked at, so `done` runs at least once, even with a timeout of 0,
    // and once more after the last sleep.
    if (done()) return true;
    if (NowMs() >= until) return false;
    usleep(50000);
  }
}

Child::~Child() {
  if (input_ >= 0) close(input_);
  // Once Wait has reaped the process, its number may belong to another one, so only a child
  // without a known status is killed.
  if (pid_ > 0 && status_ < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool Child::Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                  const std::string& folder) {
  const std::string base = folder + "/child" + std::to_string(++g_unique);
  out_path_ = base + ".out";
  err_path_ = base + ".err";
  int in[2];
  if (pipe(in) != 0) return false;
  std::vector<std::string> args = argv;
  std::vector<char*> pointers = Pointers(args);
  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    dup2(in[0], STDIN_FILENO);
    close(in[0]);
    close(in[1]);
    // Opened before the chdir, so that a relative `folder` means the same place here as when Out
    // and Err read the files.
    const int out = open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    if (chdir(folder.c_str()) != 0) _exit(126);
    for (const std::string& setting : environment) {
      // "NAME=value" sets a variable and a bare "NAME" removes it. Only the first equals sign
      // splits: "A=b=c" sets A to "b=c".
      const size_t equals = setting.find('=');
      if (equals == std::string::npos) {
        unsetenv(setting.c_str());
      } else {
        setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
      }
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // gone with the test, however it ends
    execvp(pointers[0], pointers.data());
    _exit(127);
  }
  close(in[0]);
  input_ = in[1];
  // Holds for the whole test process. Writing to a child that has ended now fails with an error,
  // which Write handles, instead of killing the test.
  signal(SIGPIPE, SIG_IGN);
  return true;
}

void Child::Write(const std::string& bytes) {
  if (input_ >= 0 && write(input_, bytes.data(), bytes.size()) < 0) {
    close(input_);
    input_ = -1;
  }
}

int Child::Wait(int timeout_ms) {
  // A process can be reaped only once, so later calls answer from the stored status. A timeout
  // stores nothing and kills nothing, so Wait may be called again.
  if (status_ >= 0) return status_;
  const int64_t until = NowMs() + timeout_ms;
  int status = 0;
  while (NowMs() < until) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return status_;
    }
    usleep(10000);
  }
  return -1;
}

std::string Child::Out() const { return ReadWholeFile(out_path_); }
std::string Child::Err() const { return ReadWholeFile(err_path_); }

Tmux::~Tmux() {
  // The name stays empty until Start, so an object never started runs no tmux.
  if (!socket_.empty()) RunTool(Command({"kill-server"}), 5000);
}

std::vector<std::string> Tmux::Command(std::vector<std::string> args) const {
  // -L keeps this server apart from the user's own, and -f /dev/null keeps the user's
  // configuration out.
  args.insert(args.begin(), {"tmux", "-L", socket_, "-f", "/dev/null"});
  return args;
}

bool Tmux::Start(int columns, int rows, const std::string& command) {
  srand(static_cast<unsigned>(getpid() ^ NowMs()));
  socket_ = "palette-demo-test-" + std::to_string(getpid()) + "-" + std::to_string(rand());
  int status = -1;
  // -d leaves the session detached, so tmux returns once it exists and `command` runs on; with no
  // terminal attached, the size has to be given.
  RunTool(Command({"new-session", "-d", "-x", std::to_string(columns), "-y", std::to_string(rows), command}), 10000,
      &status);
  return status == 0;
}

std::string Tmux::Capture(bool with_escapes) {
  std::vector<std::string> args = {"capture-pane", "-p"};
  if (with_escapes) args.push_back("-e");
  return RunTool(Command(args), 5000);
}

void Tmux::SendKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"send-keys"};
  args.insert(args.end(), keys.begin(), keys.end());
  RunTool(Command(args), 5000);
}

std::string Tmux::Format(const std::string& format) {
  std::string text = RunTool(Command({"display-message", "-p", format}), 5000);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

void Tmux::Resize(int columns, int rows) {
  RunTool(Command({"resize-window", "-x", std::to_string(columns), "-y", std::to_string(rows)}), 5000);
}

VirtualScreen::~VirtualScreen() {
  if (pid_ > 0) {
    // SIGTERM first lets the server tidy up after itself; WaitOrKill turns to SIGKILL after 3
    // seconds.
    kill(pid_, SIGTERM);
    if (WaitOrKill(pid_, 3000) < 0) waitpid(pid_, nullptr, WNOHANG);
  }
}

bool VirtualScreen::Start() {
  // -displayfd: the server takes the first free display and writes its number.
  int number[2];
  if (pipe(number) != 0) return false;
  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    close(number[0]);
    // Must match the number passed to -displayfd below.
    dup2(number[1], 3);
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // gone with the test, however it ends
    execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  // Without this, a server that dies early would not end the pipe, and the loop would last its
  // full 15 seconds.
  close(number[1]);
  std::string text;
  const int64_t until = NowMs() + 15000;
  // Only the newline shows that the number is complete: if "1" and "2\n" arrive apart, stopping
  // early would give ":1" instead of ":12".
  while (text.find('\n') == std::string::npos && NowMs() < until) {
    pollfd p = {number[0], POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    char buffer[32];
    const ssize_t n = read(number[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(number[0]);
  if (text.find('\n') == std::string::npos) return false;
  display_ = ":" + text.substr(0, text.find('\n'));
  return true;
}

bool ReadPng(const std::string& path, RgbPicture& picture) {
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Set between the two libpng calls: it makes libpng convert any kind of PNG to 8-bit RGB, and
  // PNG_IMAGE_SIZE depends on it. 320x200 takes 192,000 bytes.
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows packed without padding, which RgbPicture::At relies on.
  const bool ok = png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

}  // namespace display_test

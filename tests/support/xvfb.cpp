// The private X screen: Xvfb started with -displayfd, which has the server
// write its display's number once it accepts clients. Without a number it
// takes the first free display; with PALETTE_DEMO_TEST_DISPLAY=N or N-M in
// the environment, each number from N to M is tried in turn, and a server
// whose number is taken ends at once.
#include "tests/support/xvfb.h"

#include <stdio.h>
#include <stdlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "tests/support/process.h"

namespace test_support {

VirtualScreen::~VirtualScreen() { Stop(); }

void VirtualScreen::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  const int64_t until_ms = NowMs() + 3000;
  while (waitpid(pid_, nullptr, WNOHANG) != pid_) {
    if (NowMs() >= until_ms) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      break;
    }
    usleep(10000);
  }
  pid_ = -1;
}

bool VirtualScreen::Start(int depth, int visual_class) {
  const char* wanted = getenv("PALETTE_DEMO_TEST_DISPLAY");
  if (!wanted || !*wanted) return StartOn(nullptr, depth, visual_class);
  int first = 0, last = -1, end = 0;
  if (sscanf(wanted, "%d%n-%d%n", &first, &end, &last, &end) < 1 || wanted[end] != '\0' || first < 0) return false;
  if (last < first) last = first;
  for (int n = first; n <= last; ++n) {
    if (StartOn(std::to_string(n).c_str(), depth, visual_class)) return true;
  }
  return false;
}

bool VirtualScreen::StartOn(const char* number_wanted, int depth, int visual_class) {
  const std::string display = number_wanted ? std::string(":") + number_wanted : std::string();
  const std::string screen = "1280x1024x" + std::to_string(depth), visual = std::to_string(visual_class);
  std::vector<const char*> argv = {"Xvfb"};
  if (number_wanted) argv.push_back(display.c_str());
  for (const char* arg : {"-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset"}) {
    argv.push_back(arg);
  }
  if (visual_class >= 0) {
    argv.push_back("-cc");
    argv.push_back(visual.c_str());
  }
  argv.push_back(nullptr);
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
    dup2(number[1], 3);
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // gone with the test, however it ends
    execvp("Xvfb", const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  close(number[1]);
  std::string text;
  const int64_t until_ms = NowMs() + 15000;
  while (text.find('\n') == std::string::npos && NowMs() < until_ms) {
    pollfd p = {number[0], POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    char buffer[32];
    const ssize_t n = read(number[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(number[0]);
  if (text.find('\n') == std::string::npos) {
    Stop();
    return false;
  }
  display_ = ":" + text.substr(0, text.find('\n'));
  return true;
}

}  // namespace test_support

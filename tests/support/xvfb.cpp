// The private X screen: Xvfb started with -displayfd, which makes the server
// take the first free display and write its number once it accepts clients.
#include "tests/support/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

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
  const std::string screen = "1280x1024x" + std::to_string(depth);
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
    const std::string visual = std::to_string(visual_class);
    if (visual_class >= 0) {
      execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(), "-cc", visual.c_str(), "-nolisten",
             "tcp", "-noreset", static_cast<char*>(nullptr));
    }
    execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
           static_cast<char*>(nullptr));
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
  if (text.find('\n') == std::string::npos) return false;
  display_ = ":" + text.substr(0, text.find('\n'));
  return true;
}

}  // namespace test_support

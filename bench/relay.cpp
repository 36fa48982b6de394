// A slow link between a program and the terminal it runs in, for the
// display benchmark: the program gets a pseudo-terminal of its own, whose
// output reaches the real terminal at no more than a given rate (as over a
// slow SSH link), while what the terminal sends (keys, answers) goes to the
// program at once.
//
//   relay [-r BYTES_PER_S] [-o LOG] [-s] [-t SECONDS] -- COMMAND [ARG]...
//
// With -o, LOG gets one line per synchronized update (ESC [ ? 2026 l) that
// passed: the host steady-clock nanoseconds when its last byte was written
// to the terminal. With -s nothing goes back to the program: a terminal that
// never answers. With -t the program is sent SIGHUP (as when a terminal
// closes) after SECONDS. The relay ends when the program does, with its
// status.
#include <errno.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

const char kUpdateEnd[] = "\033[?2026l";

int64_t NowNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void SleepUntil(int64_t ns) {
  timespec at = {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  double rate = 1e6;
  const char* log_path = nullptr;
  bool silent = false;
  double limit_s = -1;
  int first = 1;
  for (; first < argc && strcmp(argv[first], "--") != 0; ++first) {
    if (strcmp(argv[first], "-r") == 0 && first + 1 < argc) {
      rate = atof(argv[++first]);
    } else if (strcmp(argv[first], "-o") == 0 && first + 1 < argc) {
      log_path = argv[++first];
    } else if (strcmp(argv[first], "-s") == 0) {
      silent = true;
    } else if (strcmp(argv[first], "-t") == 0 && first + 1 < argc) {
      limit_s = atof(argv[++first]);
    } else {
      break;
    }
  }
  if (first + 1 >= argc || strcmp(argv[first], "--") != 0 || rate <= 0) {
    fputs("usage: relay [-r BYTES_PER_S] [-o LOG] [-s] [-t SECONDS] -- COMMAND [ARG]...\n", stderr);
    return 64;
  }
  winsize size = {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) {
    size.ws_col = 80;
    size.ws_row = 24;
  }
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return 71;
  if (pid == 0) {
    execvp(argv[first + 1], argv + first + 1);
    _exit(127);
  }
  // The real terminal passes every byte to the program as it comes.
  termios saved, raw;
  const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    raw = saved;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  signal(SIGPIPE, SIG_IGN);

  std::vector<int64_t> update_ns;
  std::string tail;           // the last bytes passed, for a marker split between reads
  int64_t next_ns = NowNs();  // when the link can take the next byte
  const int64_t hang_up_ns = limit_s < 0 ? -1 : NowNs() + static_cast<int64_t>(limit_s * 1e9);
  constexpr size_t kChunk = 1024;
  bool input_open = true, hung_up = false;
  for (;;) {
    if (!hung_up && hang_up_ns >= 0 && NowNs() >= hang_up_ns) {
      // The program's whole process group, as a closing terminal would.
      kill(-pid, SIGHUP);
      hung_up = true;
    }
    pollfd p[2] = {{master, POLLIN, 0}, {STDIN_FILENO, static_cast<short>(input_open ? POLLIN : 0), 0}};
    const int wait_ms = hung_up || hang_up_ns < 0 ? -1 : static_cast<int>((hang_up_ns - NowNs()) / 1000000 + 1);
    if (poll(p, 2, wait_ms) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (p[1].revents & (POLLIN | POLLHUP)) {
      char in[4096];
      const ssize_t n = read(STDIN_FILENO, in, sizeof in);
      if (n <= 0) {
        input_open = false;
      } else if (!silent) {
        WriteAll(master, in, static_cast<size_t>(n));
      }
    }
    if (!(p[0].revents & (POLLIN | POLLHUP))) continue;
    // No more than the link carries: a chunk is read only once the one
    // before has gone, so the program's writes wait as a slow link makes them.
    SleepUntil(next_ns);
    char out[kChunk];
    const ssize_t n = read(master, out, sizeof out);
    if (n <= 0) break;  // the program has gone
    if (!WriteAll(STDOUT_FILENO, out, static_cast<size_t>(n))) break;
    const int64_t sent_ns = NowNs();
    next_ns =
        (next_ns > sent_ns - 1000000 ? next_ns : sent_ns) + static_cast<int64_t>(static_cast<double>(n) * 1e9 / rate);
    tail.append(out, static_cast<size_t>(n));
    for (size_t at = tail.find(kUpdateEnd); at != std::string::npos; at = tail.find(kUpdateEnd, at + 1)) {
      update_ns.push_back(sent_ns);
    }
    const size_t keep = sizeof kUpdateEnd - 2;
    if (tail.size() > keep) tail.erase(0, tail.size() - keep);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (terminal) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  if (log_path) {
    FILE* log = fopen(log_path, "w");
    if (log) {
      for (int64_t ns : update_ns) fprintf(log, "%lld\n", static_cast<long long>(ns));
      fclose(log);
    }
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs a command and writes the CPU time it used against the real time it
// took: "CPU_S REAL_S SHARE_PERCENT STATUS" to the file given with -o (or
// standard error). For the display benchmarks, which need it without GNU
// time.
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

double Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  const char* out_path = nullptr;
  if (argc > 2 && strcmp(argv[1], "-o") == 0) {
    out_path = argv[2];
    first = 3;
  }
  if (first >= argc) {
    fputs("usage: cpu_share [-o FILE] COMMAND [ARG]...\n", stderr);
    return 64;
  }
  const double start = Now();
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[first], argv + first);
    _exit(127);
  }
  int status = 0;
  rusage usage;
  memset(&usage, 0, sizeof usage);
  wait4(pid, &status, 0, &usage);
  const double real_s = Now() - start;
  const double cpu_s = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  FILE* out = out_path ? fopen(out_path, "w") : stderr;
  if (!out) return 74;
  fprintf(out, "%.3f %.3f %.2f %d\n", cpu_s, real_s, 100.0 * cpu_s / real_s, code);
  if (out_path) fclose(out);
  return 0;
}

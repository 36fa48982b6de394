// Runs the built program as a child process, with a time limit, and gives
// back its exit status and what it wrote.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

// Runs the program with `args`, feeding `input` on standard input (closed
// after it). Kills it after `timeout_s` seconds (status 128 + SIGKILL).
ProgramRun RunProgram(const std::vector<std::string>& args, const std::string& input = "",
                      int timeout_s = 60);

// Reads a whole file; empty if it cannot be read.
std::string ReadFile(const std::string& path);

// A fresh empty folder under the system's temporary folder.
std::string MakeTempFolder();

// Temporary folders and whole files for the tests.
#include "tests/support/files.h"

#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace test_support {

namespace {

// Gives tests a scratch folder that lives as long as its TempFolder object, along with simple
// whole-file helpers. The destructor walks the tree and hands each entry to RemoveOne, whose
// nonzero result on a failed removal stops the walk.
int RemoveOne(const char* path, const struct stat*, int, FTW*) { return remove(path); }

}  // namespace

TempFolder::TempFolder() {
  const char* tmp = getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/palette-demo-test-XXXXXX";
  // On failure path_ stays empty, and the destructor then removes nothing.
  if (mkdtemp(&pattern[0])) path_ = pattern;
}

TempFolder::~TempFolder() {
  // Deepest first, without following links out of the folder.
  if (!path_.empty()) nftw(path_.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

std::string SourcePath(const std::string& relative) { return std::string(PALETTE_DEMO_SOURCE_DIR) + "/" + relative; }

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
  // Flushing first brings out write errors still hidden by buffering.
  return static_cast<bool>(file.flush());
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

}  // namespace test_support

// Files for the tests: a temporary folder that is removed with everything
// in it when the test is done, and whole files read and written.
#pragma once

#include <string>

namespace test_support {

// A fresh empty folder under $TMPDIR (or /tmp), removed with its contents
// when it goes out of scope.
class TempFolder {
 public:
  TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();

  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  // `name` inside the folder.
  std::string Path(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// `relative` in the source tree (golden files, fixtures).
std::string SourcePath(const std::string& relative);

// A whole file; empty if it cannot be read.
std::string ReadFile(const std::string& path);
// Writes `bytes` as the whole file; false if it cannot.
bool WriteFile(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);

}  // namespace test_support

// NAME.part, renamed into place.
#include "platform/host/capture/part_file.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "platform/common/message.h"

namespace host {

std::string PartPath(const std::string& path) { return path + ".part"; }

bool PartFileClose(FILE* file, const std::string& path, std::string& why) {
  const bool flushed = fflush(file) == 0;
  const int flush_errno = errno;
  const bool closed = fclose(file) == 0;
  if (!flushed || !closed) {
    why = strerror(flushed ? errno : flush_errno);
    return false;
  }
  if (rename(PartPath(path).c_str(), path.c_str()) != 0) {
    why = strerror(errno);
    return false;
  }
  return true;
}

bool PartFileWrite(const std::string& path, const std::string& bytes, std::string& error) {
  const std::string part = PartPath(path);
  FILE* file = fopen(part.c_str(), "wb");
  std::string why;
  if (!file) {
    why = strerror(errno);
  } else if (fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    why = strerror(errno);
    fclose(file);
  } else if (PartFileClose(file, path, why)) {
    return true;
  }
  error = "cannot write " + common::Printable(path) + ": " + why;
  if (file) unlink(part.c_str());
  return false;
}

}  // namespace host

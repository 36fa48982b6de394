// The part of a file: created exclusively (O_EXCL, which also refuses a
// symbolic link in its place), renamed into place.
#include "platform/host/capture/part_file.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "platform/common/message.h"

namespace host {

namespace {

// More names than anyone leaves behind; then the folder is not usable.
constexpr int kMaxNames = 100;

// The n-th name of the part of `path`. A name that the suffix would make
// too long for its folder (a legal name of 251 to 255 bytes) is cut short
// before the suffix, so that every file that can be written has a part.
std::string PartName(const std::string& path, int n) {
  const std::string suffix = n == 0 ? ".part" : "." + std::to_string(n) + ".part";
  const size_t slash = path.rfind('/');
  const size_t name_begin = slash == std::string::npos ? 0 : slash + 1;
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
  const size_t name_max = limit > 0 ? static_cast<size_t>(limit) : 255;
  const size_t name_size = path.size() - name_begin;
  if (name_size + suffix.size() <= name_max || suffix.size() >= name_max) return path + suffix;
  return path.substr(0, name_begin + name_max - suffix.size()) + suffix;
}

}  // namespace

bool PartFileOpen(const std::string& path, PartFile& part, std::string& why) {
  part = PartFile();
  part.path = path;
  for (int n = 0; n < kMaxNames; ++n) {
    part.part = PartName(path, n);
    const int fd = open(part.part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) break;
    part.file = fdopen(fd, "wb");
    if (part.file) return true;
    why = strerror(errno);
    close(fd);
    unlink(part.part.c_str());
    part.part.clear();
    return false;
  }
  why = strerror(errno);
  part.part.clear();
  return false;
}

bool PartFileClose(PartFile& part, std::string& why) {
  FILE* file = part.file;
  // Cleared first, because fclose ends the stream even when it fails and PartFileDiscard must not
  // close it again.
  part.file = nullptr;
  const bool flushed = fflush(file) == 0;
  // Kept because fclose may overwrite errno; the flush's reason is reported ahead of the close's.
  const int flush_errno = errno;
  const bool closed = fclose(file) == 0;
  if (!flushed || !closed) {
    why = strerror(flushed ? errno : flush_errno);
    return false;
  }
  if (rename(part.part.c_str(), part.path.c_str()) != 0) {
    why = strerror(errno);
    return false;
  }
  part.part.clear();
  return true;
}

void PartFileDiscard(PartFile& part) {
  if (part.file) fclose(part.file);
  part.file = nullptr;
  if (!part.part.empty()) unlink(part.part.c_str());
  part.part.clear();
}

bool PartFileWrite(const std::string& path, const std::string& bytes, std::string& error) {
  PartFile part;
  std::string why;
  if (PartFileOpen(path, part, why)) {
    if (fwrite(bytes.data(), 1, bytes.size(), part.file) != bytes.size()) {
      why = strerror(errno);
    } else if (PartFileClose(part, why)) {
      return true;
    }
    // After a short write the stream is still open and is closed here; after a failed
    // PartFileClose only the part is left to remove.
    PartFileDiscard(part);
  }
  error = "cannot write " + common::Printable(path) + ": " + why;
  return false;
}

}  // namespace host

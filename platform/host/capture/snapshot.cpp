// Snapshots of chosen frames: the monitor's picture as an indexed PNG, or
// the text screen's 25 rows as lines of UTF-8 text (.txt).
#include "platform/host/capture/snapshot.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "platform/common/message.h"
#include "platform/common/png.h"
#include "platform/common/snapshot_bytes.h"
#include "platform/host/capture/part_file.h"
#include "platform/host/process/exit.h"
#include "platform/pc/clock.h"

namespace host {

namespace {

// Writes the requested frames to their files as the clock finishes them. SnapshotsCheck vets the
// paths without touching this list. SnapshotsStart fills it and hooks FrameEnded to the clock, and
// FrameEnded marks each entry it handles with frame -1. SnapshotsFinish reports the entries that
// still hold a frame number, so it belongs after the last frame.
std::vector<SnapshotRequest> g_requests;

// A file name fit for a one-line message, as --record shows its own.
std::string Shown(const std::string& path) { return common::Printable(path, 200); }

// The part before the last slash: "out/a.png" gives "out", "/a.png" gives "/" and "a.png" gives
// ".", so access and realpath never get an empty name.
std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void FrameEnded(int64_t frame) {
  for (SnapshotRequest& request : g_requests) {
    if (request.frame != frame) continue;
    // Cleared before the write, so that SnapshotsFinish does not report as never shown a frame
    // that was reached but held graphics.
    request.frame = -1;
    std::string bytes, error;
    if (!common::SnapshotBytes(request.path, frame, bytes)) {
      fprintf(stderr, "palette-demo: frame %lld shows graphics, not a text screen; %s not written\n",
              static_cast<long long>(frame), Shown(request.path).c_str());
    } else if (!PartFileWrite(request.path, bytes, error)) {
      HostExit(kExitIoError, error.c_str());
    }
  }
}

}  // namespace

bool SnapshotsCheck(const std::vector<SnapshotRequest>& requests, std::string& error) {
  std::set<std::string> files;
  for (const SnapshotRequest& request : requests) {
    const std::string folder = Folder(request.path);
    const std::string shown = Shown(request.path);
    if (access(folder.c_str(), W_OK) != 0) {
      error = "--snapshot: cannot write into " + common::Printable(folder) + ": " + strerror(errno);
      return false;
    }
    struct stat status;
    // A path that does not exist yet fails stat and passes, as does an existing plain file.
    if (stat(request.path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
      error = "--snapshot: " + shown + " is a folder";
      return false;
    }
    // One file, however it is named: its folder as the system names it.
    char* real = realpath(folder.c_str(), nullptr);
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name.
    const std::string name = request.path.substr(request.path.rfind('/') + 1);
    const std::string file = (real ? std::string(real) : folder) + "/" + name;
    free(real);
    // "out/a.png" and "./out/a.png" come to the same entry, so the second is refused.
    if (!files.insert(file).second) {
      error = "--snapshot: " + shown + " is named twice: each snapshot needs a file of its own";
      return false;
    }
  }
  return true;
}

void SnapshotsStart(std::vector<SnapshotRequest> requests) {
  g_requests = std::move(requests);
  // Without requests the clock gets no hook to call.
  if (!g_requests.empty()) pc::ClockAddFrameEndHook(FrameEnded);
}

void SnapshotsFinish() {
  for (const SnapshotRequest& request : g_requests) {
    if (request.frame >= 0) {
      fprintf(stderr, "palette-demo: frame %lld was never shown; %s not written\n",
              static_cast<long long>(request.frame), Shown(request.path).c_str());
    }
  }
  g_requests.clear();
}

bool WriteAdapterPng(const std::string& path, int64_t frame, std::string& error) {
  const std::vector<uint8_t> png = common::EncodeMonitorPng(frame);
  return PartFileWrite(path, std::string(png.begin(), png.end()), error);
}

}  // namespace host

// Snapshots of chosen frames.
#include "platform/host/capture/snapshot.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "platform/pc/clock.h"
#include "platform/pc/text.h"
#include "platform/host/capture/png.h"
#include "platform/host/process/exit.h"

namespace host {

namespace {

std::vector<SnapshotRequest> g_requests;

std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void FrameEnded(int64_t frame) {
  for (SnapshotRequest& request : g_requests) {
    if (request.frame != frame) continue;
    std::string error;
    if (!WriteAdapterPng(request.path, error)) HostExit(kExitIoError, error.c_str());
    request.frame = -1;
  }
}

}  // namespace

bool SnapshotsCheck(const std::vector<SnapshotRequest>& requests, std::string& error) {
  for (const SnapshotRequest& request : requests) {
    const std::string folder = Folder(request.path);
    if (access(folder.c_str(), W_OK) != 0) {
      error = "--snapshot: cannot write into " + pc::Printable(folder) + ": " + strerror(errno);
      return false;
    }
  }
  return true;
}

void SnapshotsStart(std::vector<SnapshotRequest> requests) {
  g_requests = std::move(requests);
  if (!g_requests.empty()) pc::ClockAddFrameEndHook(FrameEnded);
}

void SnapshotsFinish() {
  for (const SnapshotRequest& request : g_requests) {
    if (request.frame >= 0) {
      fprintf(stderr, "palette-demo: frame %lld was never shown; %s not written\n",
              static_cast<long long>(request.frame), request.path.c_str());
    }
  }
  g_requests.clear();
}

}  // namespace host

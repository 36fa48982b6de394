// Snapshots of chosen frames: the monitor's picture as an indexed PNG, or
// the text screen's 25 rows as lines of UTF-8 text (.txt).
#include "platform/host/capture/snapshot.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "platform/host/capture/png.h"
#include "platform/host/process/exit.h"
#include "platform/pc/adapter.h"
#include "platform/pc/clock.h"
#include "platform/pc/text.h"
#include "platform/pc/text_screen.h"

namespace host {

namespace {

std::vector<SnapshotRequest> g_requests;

std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsText(const std::string& path) {
  std::string tail = path.substr(path.size() - 4);
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return tail == ".txt";
}

// Writes `bytes` through a temporary file renamed into place, so that the
// file appears complete or not at all.
bool WriteWhole(const std::string& path, const std::string& bytes, std::string& error) {
  const std::string temporary = path + ".part";
  FILE* file = fopen(temporary.c_str(), "wb");
  if (!file) {
    error = "cannot write " + pc::Printable(path) + ": " + strerror(errno);
    return false;
  }
  const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && fflush(file) == 0;
  const int saved_errno = errno;
  const bool closed = fclose(file) == 0;
  if (!written || !closed || rename(temporary.c_str(), path.c_str()) != 0) {
    error = "cannot write " + pc::Printable(path) + ": " + strerror(written ? errno : saved_errno);
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

// The text screen's rows, each ended by LF.
bool WriteText(const std::string& path, std::string& error) {
  std::string text;
  for (int row = 0; row < pc::kTextRows; ++row) {
    char line[pc::kTextRowUtf8Bytes];
    text.append(line, pc::TextRowUtf8(pc::g_adapter.text, row, line));
    text += '\n';
  }
  return WriteWhole(path, text, error);
}

void FrameEnded(int64_t frame) {
  for (SnapshotRequest& request : g_requests) {
    if (request.frame != frame) continue;
    request.frame = -1;
    std::string error;
    if (!IsText(request.path)) {
      if (!WriteAdapterPng(request.path, frame, error)) HostExit(kExitIoError, error.c_str());
    } else if (pc::g_adapter.mode != 0x03) {
      fprintf(stderr, "palette-demo: frame %lld shows graphics, not a text screen; %s not written\n",
              static_cast<long long>(frame), request.path.c_str());
    } else if (!WriteText(request.path, error)) {
      HostExit(kExitIoError, error.c_str());
    }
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

bool WriteAdapterPng(const std::string& path, int64_t frame, std::string& error) {
  const std::vector<uint8_t> png = EncodeMonitorPng(frame);
  return WriteWhole(path, std::string(png.begin(), png.end()), error);
}

}  // namespace host

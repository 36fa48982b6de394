// --snapshot: frames written as the clock leaves them, as indexed PNG files
// of the monitor's picture or as the text screen's rows (FILE.txt).
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace host {

struct SnapshotRequest {
  int64_t frame;
  std::string path;
};

// Checks that every file can be created; false with `error` naming the first
// that cannot.
bool SnapshotsCheck(const std::vector<SnapshotRequest>& requests, std::string& error);
// Takes the requests and writes each as its frame ends.
void SnapshotsStart(std::vector<SnapshotRequest> requests);
// Warns about frames the run never reached.
void SnapshotsFinish();

}  // namespace host

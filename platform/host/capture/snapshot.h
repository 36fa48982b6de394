// --snapshot: frames written as the clock leaves them, as indexed PNG files
// of the monitor's picture or as the text screen's rows (FILE.txt); and the
// one way a picture of the monitor reaches a file.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "platform/common/options.h"

namespace host {

using common::SnapshotRequest;

// Checks that every file can be created; false with `error` naming the first
// that cannot.
bool SnapshotsCheck(const std::vector<SnapshotRequest>& requests, std::string& error);
// Takes the requests and writes each as its frame ends.
void SnapshotsStart(std::vector<SnapshotRequest> requests);
// Warns about frames the run never reached.
void SnapshotsFinish();

// Writes the monitor's picture of frame `frame` with the current DAC as an
// indexed PNG, through a temporary file renamed into place, so that the file
// appears complete or not at all; false with `error` set on failure.
bool WriteAdapterPng(const std::string& path, int64_t frame, std::string& error);

}  // namespace host

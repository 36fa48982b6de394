// A snapshot's bytes, the same from the native program and the page: the
// monitor's picture as an indexed PNG or, for a name ending in .txt, the text
// screen's 25 rows as lines of UTF-8 text.
#pragma once

#include <stdint.h>

#include <string>

namespace common {

// Whether a snapshot named `path` is the text screen's rows rather than a
// picture.
bool IsTextSnapshot(const std::string& path);

// The text screen's 25 rows, each ended by LF.
std::string TextScreenRows();

// The bytes of the snapshot `path` of frame `frame`, which has just ended;
// false for a text snapshot of a frame that shows graphics.
bool SnapshotBytes(const std::string& path, int64_t frame, std::string& bytes);

}  // namespace common

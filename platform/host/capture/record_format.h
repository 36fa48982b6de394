// The file formats --record writes. The recorder hands each format the
// frames of the graphics part with their start times; the format encodes
// them into an open file. A format whose library is not built in is absent.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>

namespace host {

struct RecordFormat {
  // Starts an animation of 320x200 frames into `file`.
  bool (*begin)(FILE* file, std::string& error);
  // A frame that differs from the one before: indices and 6-bit DAC, shown
  // from `start_ms` (0 for the first, increasing) until the next one starts.
  bool (*add)(const uint8_t* pixels, const uint8_t (*dac)[3], int64_t start_ms, std::string& error);
  // The last frame ends at `end_ms`; everything is written to the file.
  bool (*finish)(int64_t end_ms, std::string& error);
  // Frees what the format holds without writing any more.
  void (*abandon)();
};

// Null where the library was not found at build time.
const RecordFormat* WebpFormat();
const RecordFormat* GifFormat();

}  // namespace host

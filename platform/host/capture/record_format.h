// The file formats --record writes. The recorder hands each format the
// frames of the graphics part with their start times; the format encodes
// them into an open file. A format whose library is not built in is absent.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>

namespace host {

// When a frame starts, counted from the first frame recorded, in two units:
// milliseconds, and whole frames of the VGA's refresh (800 x 449 dots at
// 25.175 MHz). A pause in real time adds its length to both, rounded to the
// unit.
struct FrameStart {
  int64_t ms;
  int64_t frames;
};

struct RecordFormat {
  // Starts an animation into `file`, which was created as `path`.
  bool (*begin)(FILE* file, const std::string& path, std::string& error);
  // A frame: indices and 6-bit DAC, shown from `start` until the next one
  // starts. Formats with `every_frame` get every frame, `repeat` set where
  // it shows what the one before showed; the others get only frames that
  // differ from the one before, and never `repeat`.
  bool (*add)(const uint8_t* pixels, const uint8_t (*dac)[3], FrameStart start, bool repeat,
              std::string& error);
  // The last frame ends at `end`; everything is written to the file.
  bool (*finish)(FrameStart end, std::string& error);
  // Frees what the format holds without writing any more.
  void (*abandon)();
  bool every_frame;
};

// Null where the library was not found at build time.
const RecordFormat* WebpFormat();
const RecordFormat* GifFormat();
const RecordFormat* Mp4Format();
const RecordFormat* WebmFormat();
const RecordFormat* MkvFormat();

}  // namespace host

// The file formats --record writes. The recorder hands each format the
// monitor's pictures of the frames recorded, with their start times; the
// format scales them into its own frame (record_canvas.h) and encodes them
// into an open file. A format whose library is not built in is absent.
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

// What a frame shows: the 320x200 graphics or the 720x400 text screen, as
// DAC entries, and the 6-bit DAC.
struct RecordPicture {
  int width;
  int height;
  const uint8_t* pixels;
  const uint8_t (*dac)[3];
};

struct RecordFormat {
  // Starts an animation into `file`, which was created as `path`. With
  // `with_text` the file's frame holds text screens as well as graphics;
  // without, only graphics come.
  bool (*begin)(FILE* file, const std::string& path, bool with_text, std::string& error);
  // A frame, shown from `start` until the next one starts. Formats with
  // `every_frame` get every frame, `repeat` set where it shows what the one
  // before showed; the others get only frames that differ from the one
  // before, and never `repeat`.
  bool (*add)(const RecordPicture& picture, FrameStart start, bool repeat, std::string& error);
  // The last frame ends at `end`; everything is written to the file.
  bool (*finish)(FrameStart end, std::string& error);
  // Frees what the format holds without writing any more.
  void (*abandon)();
  bool every_frame;
  // Whether the file's frame is the same with text screens or without.
  bool one_frame_size;
};

// Null where the library was not found at build time.
const RecordFormat* WebpFormat();
const RecordFormat* GifFormat();
const RecordFormat* Mp4Format();
const RecordFormat* WebmFormat();
const RecordFormat* MkvFormat();

}  // namespace host

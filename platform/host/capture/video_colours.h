// The colour conversion of the video writer: a picture of DAC entries drawn
// through a canvas map into an encoder's frame, as BT.601 studio-range YUV
// 4:2:0 or as the 0RGB words the screen shows.
#pragma once

#include <stdint.h>

#include <vector>

#include "platform/host/capture/record_canvas.h"
#include "platform/host/capture/video_library.h"

namespace host::video {

struct Picture {
  int width = 0;
  std::vector<uint8_t> pixels;  // rows of `width` DAC entries
  uint8_t dac[256][3];
};

// The picture through `map` into the frame's YUV 4:2:0 planes.
void ConvertYuv(const Picture& picture, const CanvasMap& map, AVFrame* frame);
// The picture through `map` as 0RGB words.
void ConvertRgb(const Picture& picture, const CanvasMap& map, AVFrame* frame);

}  // namespace host::video

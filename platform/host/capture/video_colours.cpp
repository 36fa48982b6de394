// Colours as the video streams take them.
#include "platform/host/capture/video_colours.h"

#include "platform/host/capture/video_encoder.h"

#include <math.h>

#include "platform/pc/adapter.h"
#include "platform/pc/text_screen.h"

namespace host::video {

namespace {

// BT.601 studio range, the matrix the stream is marked with: red carries 30%
// of the brightness (BT.709 gives it 21%), so the fan's shades of red keep
// one brightness level each.
struct YuvColour {
  int y;
  int cb2;  // Cb and Cr times 2, so that the mean of two needs no rounding
  int cr2;
};

void YuvColours(const uint8_t (*dac)[3], YuvColour* colours) {
  for (int i = 0; i < 256; ++i) {
    const pc::Rgb c = pc::DacToRgb(dac[i]);
    const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
    const double y = 0.299 * r + 0.587 * g + 0.114 * b;
    colours[i].y = static_cast<int>(lround(16.0 + 219.0 * y));
    colours[i].cb2 = static_cast<int>(lround(2.0 * (128.0 + 224.0 * (b - y) / 1.772)));
    colours[i].cr2 = static_cast<int>(lround(2.0 * (128.0 + 224.0 * (r - y) / 1.402)));
  }
}

}  // namespace

// The picture through `map` into the frame's planes. A colour sample covers
// 2 x 2 pixels and takes the mean of their colours.
void ConvertYuv(const Picture& picture, const CanvasMap& map, AVFrame* frame) {
  YuvColour colours[256];
  YuvColours(picture.dac, colours);
  uint8_t top[kVideoWidth], bottom[kVideoWidth];
  const uint8_t* pixels = picture.pixels.data();
  for (int y = 0; y < map.height; ++y) {
    uint8_t* luma = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
    if (y > 0 && map.rows[y] == map.rows[y - 1]) {
      memcpy(luma, luma - frame->linesize[0], static_cast<size_t>(map.width));
      continue;
    }
    MapRow(pixels, picture.width, map, y, top);
    for (int x = 0; x < map.width; ++x) luma[x] = static_cast<uint8_t>(colours[top[x]].y);
  }
  for (int cy = 0; cy < map.height / 2; ++cy) {
    uint8_t* cb = frame->data[1] + static_cast<ptrdiff_t>(cy) * frame->linesize[1];
    uint8_t* cr = frame->data[2] + static_cast<ptrdiff_t>(cy) * frame->linesize[2];
    const int y = 2 * cy;
    if (cy > 0 && map.rows[y] == map.rows[y - 2] && map.rows[y + 1] == map.rows[y - 1]) {
      memcpy(cb, cb - frame->linesize[1], static_cast<size_t>(map.width / 2));
      memcpy(cr, cr - frame->linesize[2], static_cast<size_t>(map.width / 2));
      continue;
    }
    MapRow(pixels, picture.width, map, y, top);
    MapRow(pixels, picture.width, map, y + 1, bottom);
    for (int cx = 0; cx < map.width / 2; ++cx) {
      const YuvColour& a = colours[top[2 * cx]];
      const YuvColour& b = colours[top[2 * cx + 1]];
      const YuvColour& c = colours[bottom[2 * cx]];
      const YuvColour& d = colours[bottom[2 * cx + 1]];
      cb[cx] = static_cast<uint8_t>((a.cb2 + b.cb2 + c.cb2 + d.cb2 + 4) >> 3);
      cr[cx] = static_cast<uint8_t>((a.cr2 + b.cr2 + c.cr2 + d.cr2 + 4) >> 3);
    }
  }
}

// The picture through `map` as 0RGB words, the colours the screen shows.
void ConvertRgb(const Picture& picture, const CanvasMap& map, AVFrame* frame) {
  uint32_t colours[256];
  for (int i = 0; i < 256; ++i) {
    colours[i] = pc::DacToRgbWord(picture.dac[i]);
  }
  uint8_t indices[pc::kTextPictureWidth];
  for (int y = 0; y < map.height; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0]);
    MapRow(picture.pixels.data(), picture.width, map, y, indices);
    for (int x = 0; x < map.width; ++x) row[x] = colours[indices[x]];
  }
}

}  // namespace host::video

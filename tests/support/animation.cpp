// Decoding the recordings: WebPAnimDecoder composes each frame onto the
// canvas; a GIF's images are each a whole picture with its own colour table.
#include "tests/support/animation.h"

#ifdef PALETTE_DEMO_HAVE_GIF
#include <gif_lib.h>
#endif
#ifdef PALETTE_DEMO_HAVE_WEBP_DEMUX
#include <webp/demux.h>
#endif

#include "tests/support/files.h"

namespace test_support {

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

}  // namespace

#ifdef PALETTE_DEMO_HAVE_WEBP_DEMUX
std::vector<AnimationFrame> DecodeWebp(const std::string& path) {
  const std::string bytes = ReadFile(path);
  WebPData data = {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);
  options.color_mode = MODE_RGBA;
  std::vector<AnimationFrame> frames;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (!decoder) return frames;
  WebPAnimInfo info;
  if (WebPAnimDecoderGetInfo(decoder, &info) && info.canvas_width == kWidth && info.canvas_height == kHeight) {
    uint8_t* rgba;
    int end_ms;
    while (WebPAnimDecoderGetNext(decoder, &rgba, &end_ms)) {
      AnimationFrame frame{std::vector<uint8_t>(kWidth * kHeight * 3), end_ms};
      for (int i = 0; i < kWidth * kHeight; ++i) {
        for (int c = 0; c < 3; ++c) frame.rgb[i * 3 + c] = rgba[i * 4 + c];
      }
      frames.push_back(std::move(frame));
    }
  }
  WebPAnimDecoderDelete(decoder);
  return frames;
}
#endif

#ifdef PALETTE_DEMO_HAVE_GIF
std::vector<AnimationFrame> DecodeGif(const std::string& path, std::vector<int>* delays_cs) {
  std::vector<AnimationFrame> frames;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) return frames;
  if (DGifSlurp(gif) == GIF_OK) {
    int64_t end_ms = 0;
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& image = gif->SavedImages[i];
      const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
      if (!map || image.ImageDesc.Left != 0 || image.ImageDesc.Top != 0 || image.ImageDesc.Width != kWidth ||
          image.ImageDesc.Height != kHeight) {
        frames.clear();  // not a whole picture: nothing this recorder writes
        break;
      }
      GraphicsControlBlock control;
      DGifSavedExtensionToGCB(gif, i, &control);
      delays_cs->push_back(control.DelayTime);
      end_ms += control.DelayTime * 10;
      AnimationFrame frame{std::vector<uint8_t>(kWidth * kHeight * 3), end_ms};
      for (int p = 0; p < kWidth * kHeight; ++p) {
        const GifColorType& colour = map->Colors[image.RasterBits[p]];
        frame.rgb[p * 3] = colour.Red;
        frame.rgb[p * 3 + 1] = colour.Green;
        frame.rgb[p * 3 + 2] = colour.Blue;
      }
      frames.push_back(std::move(frame));
    }
  }
  DGifCloseFile(gif, &error);
  return frames;
}
#endif

}  // namespace test_support

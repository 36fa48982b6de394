// Decoding the recordings: WebPAnimDecoder composes each frame onto the
// canvas; a GIF's images are each a whole picture with its own colour table;
// ffmpeg decodes a video to raw RGB on its standard output.
#include "tests/support/animation.h"

#ifdef PALETTE_DEMO_HAVE_GIF
#include <gif_lib.h>
#endif
#ifdef PALETTE_DEMO_HAVE_WEBP_DEMUX
#include <webp/demux.h>
#endif

#include <stdlib.h>

#include <algorithm>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace test_support {

namespace {

// Turns recordings into RGB pictures with timing that tests can compare. DecodeWebp and DecodeGif
// read a file through their libraries and give each frame the time it ends at, while ProbeVideo
// and DecodeVideoFrames parse what ffprobe and ffmpeg print. DecodeVideo builds on
// DecodeVideoFrames and shrinks its pictures to the size set here. Failures show as empty results
// rather than errors, so callers check for emptiness first.
constexpr int kWidth = 320;
constexpr int kHeight = 200;

}  // namespace

#ifdef PALETTE_DEMO_HAVE_WEBP_DEMUX
std::vector<AnimationFrame> DecodeWebp(const std::string& path) {
  const std::string bytes = ReadFile(path);
  // WebPData only points into `bytes`, which must therefore outlive the decoder.
  WebPData data = {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);
  options.color_mode = MODE_RGBA;
  std::vector<AnimationFrame> frames;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (!decoder) return frames;
  WebPAnimInfo info;
  if (WebPAnimDecoderGetInfo(decoder, &info)) {
    const int width = static_cast<int>(info.canvas_width), height = static_cast<int>(info.canvas_height);
    uint8_t* rgba;
    int end_ms;
    // The decoder owns `rgba` and reuses it for the next frame, so the pixels are copied out,
    // without alpha, before the loop goes on. The time it reports already adds up the durations so
    // far, which makes it the frame's end.
    while (WebPAnimDecoderGetNext(decoder, &rgba, &end_ms)) {
      AnimationFrame frame{std::vector<uint8_t>(static_cast<size_t>(width) * height * 3), end_ms, width, height};
      for (int i = 0; i < width * height; ++i) {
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
    const int width = gif->SWidth, height = gif->SHeight;
    int64_t end_ms = 0;
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& image = gif->SavedImages[i];
      // An image's own colour table takes precedence over the file's shared one.
      const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
      if (!map || image.ImageDesc.Left != 0 || image.ImageDesc.Top != 0 || image.ImageDesc.Width != width ||
          image.ImageDesc.Height != height) {
        frames.clear();  // not a whole picture: nothing this recorder writes
        break;
      }
      GraphicsControlBlock control;
      DGifSavedExtensionToGCB(gif, i, &control);
      // Delays are appended to whatever the caller's vector already holds.
      delays_cs->push_back(control.DelayTime);
      // Hundredths of a second become milliseconds and add up: delays of 2 and 4 give end times of
      // 20 and 60.
      end_ms += control.DelayTime * 10;
      AnimationFrame frame{std::vector<uint8_t>(static_cast<size_t>(width) * height * 3), end_ms, width, height};
      for (int p = 0; p < width * height; ++p) {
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

// Asks ffprobe for flat output, one key=value pair a line, and sorts the lines by key prefix into
// the stream's fields, the duration and the timestamps. If ffprobe prints nothing, the loop never
// runs and the probe keeps its defaults.
VideoProbe ProbeVideo(const std::string& path) {
  // Every frame is decoded for its timestamp: on all cores (ffprobe's own
  // default is one).
  const ProgramRun run =
      RunProcess({"ffprobe", "-v", "error", "-threads", "0", "-select_streams", "v:0", "-of", "flat", "-show_entries",
                  "stream=codec_name,width,height,pix_fmt,sample_aspect_ratio,display_aspect_ratio,"
                  "time_base,color_space:format=duration:frame=pts,pts_time",
                  path});
  VideoProbe probe;
  size_t at = 0;
  while (at < run.out.size()) {
    size_t end = run.out.find('\n', at);
    if (end == std::string::npos) end = run.out.size();
    const std::string line = run.out.substr(at, end - at);
    at = end + 1;
    // streams.stream.0.codec_name="h264", frames.frame.12.pts=21552
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    std::string value = line.substr(equals + 1);
    // Text values arrive quoted and numbers bare: "h264" with its quotes is 8 - 2 = 6 characters
    // short of nothing but the quotes, so only the first and last are cut.
    if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
    // The name after the last dot: streams.stream.0.codec_name gives codec_name.
    const std::string field = key.substr(key.rfind('.') + 1);
    if (key.rfind("streams.stream.0.", 0) == 0) {
      probe.stream[field] = value;
    } else if (key == "format.duration") {
      probe.duration_s = atof(value.c_str());
    } else if (key.rfind("frames.frame.", 0) == 0 && field == "pts") {
      probe.pts.push_back(atoll(value.c_str()));
    } else if (key.rfind("frames.frame.", 0) == 0 && field == "pts_time") {
      probe.times_s.push_back(atof(value.c_str()));
    }
  }
  return probe;
}

std::vector<std::vector<uint8_t>> DecodeVideoFrames(const std::string& path, int width, int height,
                                                    const std::vector<int>& wanted) {
  std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-i", path};
  std::string select;
  // Frames 3 and 7 give select=eq(n\,3)+eq(n\,7), a sum that is nonzero on either frame. The
  // backslash keeps the comma from ending the filter. Pictures come out in the video's order,
  // whatever the order of `wanted`.
  for (int frame : wanted) select += (select.empty() ? "select=eq(n\\," : "+eq(n\\,") + std::to_string(frame) + ")";
  if (!select.empty()) argv.insert(argv.end(), {"-vf", select});
  // Passthrough keeps ffmpeg from repeating or dropping frames to even out the gaps that the
  // selection leaves.
  argv.insert(argv.end(), {"-vsync", "passthrough", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  const ProgramRun run = RunProcess(argv);
  std::vector<std::vector<uint8_t>> pictures;
  const size_t frame_bytes = static_cast<size_t>(width) * height * 3;
  if (run.status != 0) return pictures;
  // Raw video has no headers, so frames are cut purely by size, 192000 bytes each at 320x200. The
  // width and height must match the video's, and an incomplete frame at the end is left out.
  for (size_t start = 0; start + frame_bytes <= run.out.size(); start += frame_bytes) {
    pictures.emplace_back(run.out.begin() + static_cast<ptrdiff_t>(start),
                          run.out.begin() + static_cast<ptrdiff_t>(start + frame_bytes));
  }
  return pictures;
}

std::vector<std::vector<uint8_t>> DecodeVideo(const std::string& path, int width, int height,
                                              const std::vector<int>& wanted) {
  std::vector<std::vector<uint8_t>> pictures;
  const int scale_x = width / kWidth, scale_y = height / kHeight;
  // A video narrower or lower than the target would give a scale of 0, and yields no pictures.
  if (scale_x < 1 || scale_y < 1) return pictures;
  for (const std::vector<uint8_t>& frame : DecodeVideoFrames(path, width, height, wanted)) {
    const uint8_t* decoded = frame.data();
    std::vector<uint8_t> picture(kWidth * kHeight * 3);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        // At 1280x1000 the scales are 4 and 5, so pixel (10, 20) is read at column 10 * 4 + 2 = 42
        // and row 20 * 5 + 2 = 102. At scale 1 the half steps are 0 and each pixel is read as it
        // is.
        const uint8_t* pixel = decoded + ((y * scale_y + scale_y / 2) * width + x * scale_x + scale_x / 2) * 3;
        std::copy(pixel, pixel + 3, &picture[(y * kWidth + x) * 3]);
      }
    }
    pictures.push_back(std::move(picture));
  }
  return pictures;
}

}  // namespace test_support

// Recordings read back for the tests: an animated WebP through libwebp's
// demuxer, a GIF through giflib, each frame as an RGB picture of the file's
// size with the time it ends at. Each reader is there where its library is built in.
// Videos are read by Debian's ffprobe and ffmpeg, run as child processes.
#pragma once

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

namespace test_support {

struct AnimationFrame {
  std::vector<uint8_t> rgb;  // width x height, 3 bytes a pixel
  int64_t end_ms;
  int width;
  int height;
};

#ifdef PALETTE_DEMO_HAVE_WEBP_DEMUX
// Empty if the file cannot be decoded.
std::vector<AnimationFrame> DecodeWebp(const std::string& path);
#endif

#ifdef PALETTE_DEMO_HAVE_GIF
// Every image must be the whole screen; each image's delay (in hundredths
// of a second) goes to `delays_cs`.
std::vector<AnimationFrame> DecodeGif(const std::string& path, std::vector<int>* delays_cs);
#endif

// A video as ffprobe reads it: the video stream's fields by ffprobe's names
// (codec_name, width, pix_fmt, display_aspect_ratio ...), the container's
// duration, and every decoded frame's timestamp. Empty where ffprobe cannot
// read it.
struct VideoProbe {
  std::map<std::string, std::string> stream;
  double duration_s = 0;
  std::vector<int64_t> pts;  // in the stream's time base
  std::vector<double> times_s;
};
VideoProbe ProbeVideo(const std::string& path);

// The decoded frames of a `width` x `height` video numbered in `wanted`
// (every frame if empty), each as a 320x200 RGB picture: a larger picture,
// whole multiples of it, is read in the middle of each pixel's block.
std::vector<std::vector<uint8_t>> DecodeVideo(const std::string& path, int width, int height,
                                              const std::vector<int>& wanted = {});
// The same frames as they are, `width` x `height` RGB.
std::vector<std::vector<uint8_t>> DecodeVideoFrames(const std::string& path, int width, int height,
                                                    const std::vector<int>& wanted);

}  // namespace test_support

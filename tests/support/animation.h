// Recordings read back for the tests: an animated WebP through libwebp's
// demuxer, a GIF through giflib, each frame as a 320x200 RGB picture with
// the time it ends at. Each reader is there where its library is built in.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace test_support {

struct AnimationFrame {
  std::vector<uint8_t> rgb;  // 320x200, 3 bytes a pixel
  int64_t end_ms;
};

#ifdef PALETTE_DEMO_HAVE_WEBP_DEMUX
// Empty if the file cannot be decoded or its canvas is not 320x200.
std::vector<AnimationFrame> DecodeWebp(const std::string& path);
#endif

#ifdef PALETTE_DEMO_HAVE_GIF
// Every image must be a full 320x200 picture; each image's delay (in
// hundredths of a second) goes to `delays_cs`.
std::vector<AnimationFrame> DecodeGif(const std::string& path, std::vector<int>* delays_cs);
#endif

}  // namespace test_support

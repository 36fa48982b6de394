// The video writer's encoders: each codec's settings, the plan of how many
// encode at once, and the sending and collecting of frames.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "platform/host/capture/record_canvas.h"
#include "platform/host/capture/video_library.h"

namespace host::video {

// 800 x 449 / 25,175,000 s, reduced.
constexpr AVRational kFramePeriod = {1796, 125875};
constexpr AVRational kFrameRate = {125875, 1796};
constexpr int kVideoWidth = 1600;
constexpr int kVideoHeight = 1200;

enum class Kind { kMp4, kWebm, kMkv };

// How a format is encoded: how many encoders work at once, each on its own
// stretch of frames, how long a stretch is, and the threads of each encoder.
struct Plan {
  int encoders;
  int64_t stretch_frames;
  int threads;  // 0: the encoder's own choice
};

struct Encoder {
  AVCodecContext* codec = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  bool have_picture = false;        // whether `frame` holds a converted picture
  AVPacket* last_packet = nullptr;  // FFV1: the last picture, coded
};

// The plan for `kind` on this machine's cores.
Plan PlanFor(Kind kind);

// Sets up an encoder for `kind` with frames of `size`; false with `error` set.
bool OpenEncoder(Kind kind, const Plan& plan, const CanvasMap& size, bool global_header, Encoder& encoder,
                 std::string& error);
void CloseEncoder(Encoder& encoder);

// Sends `frame` (null: the end) and collects what the encoder gives back.
bool Encode(Encoder& encoder, AVFrame* frame, std::vector<AVPacket*>& packets, std::string& error);

}  // namespace host::video

// The video writer's parallel pipeline: frames handed over in stretches,
// each stretch encoded by one worker, and the packets written in order.
#pragma once

#include <stdint.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/capture/video_colours.h"
#include "platform/host/capture/video_encoder.h"

namespace host::video {

constexpr size_t kQueuedFrames = 8;  // ahead of a single encoder

struct QueuedFrame {
  std::shared_ptr<const Picture> picture;  // a repeat shares the one before
  int64_t pts = 0;
  bool repeat = false;
};

// One stretch of frames and what its encoder made of them.
struct Stretch {
  std::deque<QueuedFrame> frames;  // handed over, not yet encoded
  int64_t count = 0;               // handed over in all
  bool closed = false;             // no more will come
  bool done = false;               // all encoded, the encoder emptied
  std::deque<AVPacket*> packets;   // encoded, not yet written, in order
};

struct VideoState {
  Kind kind = Kind::kMp4;
  Plan plan = {};
  CanvasMap graphics_map;  // the pictures into the stream's frame
  CanvasMap text_map;
  int fd = -1;
  AVFormatContext* format = nullptr;
  AVStream* stream = nullptr;
  Encoder first_encoder;  // opened for the stream's parameters; encodes the first stretch

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Stretch> stretches;        // from the first not yet written; references stay put
  int64_t first_stretch = 0;            // the number of stretches.front()
  int64_t next_to_take = 0;             // the first stretch no encoder has taken
  size_t queued = 0;                    // frames waiting in all stretches
  std::map<int64_t, int64_t> next_pts;  // frame start -> the next frame's start
  int64_t last_pts = -1;
  // H.264's B-frames: packet k is decoded at the start of frame k - delay.
  int delay = 0;
  std::deque<int64_t> starts;  // of the frames from frame `written - delay` on
  int64_t written = 0;         // packets written
  std::shared_ptr<const Picture> last_picture;
  bool stopping = false;
  std::string error;  // the first failure; everything stops at it
  std::vector<std::thread> workers;
};

bool Stopped(const VideoState& state);

// Writes, in order, the packets whose duration is known; the lock is held.
bool WriteReady(VideoState& state, std::string& error);

// A worker: takes each stretch in turn, encodes its frames as they come and
// empties the encoder when the stretch is closed.
void Work(VideoState& state);

}  // namespace host::video

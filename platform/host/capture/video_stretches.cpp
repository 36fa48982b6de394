// The stretches and their workers.
#include "platform/host/capture/video_stretches.h"

#include <string.h>

#include "platform/pc/text_screen.h"

namespace host::video {

// Workers encode separate stretches of the video at the same time, while the file still receives
// packets in frame order. Each worker claims the next stretch number, encodes that stretch's
// frames with its own encoder while the mutex is released, then takes the mutex again to append
// the packets. Whichever worker has just appended also writes what is ready, from the front
// stretch onwards. A stop request or the first stored error ends every worker at its next check.
bool Stopped(const VideoState& state) { return state.stopping || !state.error.empty(); }

bool WriteReady(VideoState& state, std::string& error) {
  while (!state.stretches.empty()) {
    Stretch& stretch = state.stretches.front();
    while (!stretch.packets.empty()) {
      AVPacket* packet = stretch.packets.front();
      const auto next = state.next_pts.find(packet->pts);
      // A packet's duration is the gap to the next frame's start, so it stays queued until that
      // start is known.
      if (next == state.next_pts.end()) return true;
      packet->duration = next->second - packet->pts;
      state.next_pts.erase(next);
      stretch.packets.pop_front();
      // The first `delay` packets keep the encoder's dts. With a delay of 2, packets 0 and 1 pass
      // unchanged and packet 2 takes the first entry of `starts`. This comes before the rescale
      // because the starts are in frame periods too.
      if (state.delay > 0 && state.written++ >= state.delay) {
        packet->dts = state.starts.front();
        state.starts.pop_front();
      }
      g_av.av_packet_rescale_ts(packet, kFramePeriod, state.stream->time_base);
      packet->stream_index = state.stream->index;
      const int result = g_av.av_write_frame(state.format, packet);
      g_av.av_packet_free(&packet);
      if (result < 0) {
        error = AvError(result);
        return false;
      }
    }
    // Later stretches may already hold packets, but they wait until this one is finished.
    if (!stretch.done) return true;
    state.stretches.pop_front();
    ++state.first_stretch;
  }
  return true;
}

namespace {

bool EncodeFrame(const VideoState& state, Encoder& encoder, const QueuedFrame& queued, std::vector<AVPacket*>& packets,
                 std::string& error) {
  const Kind kind = state.kind;
  // `last_packet` belongs to one encoder, so a repeat that opens a stretch is encoded in full.
  if (kind == Kind::kMkv && queued.repeat && encoder.last_packet) {
    // Every FFV1 frame stands alone, so a repeat codes to the same bytes.
    AVPacket* packet = g_av.av_packet_clone(encoder.last_packet);
    if (!packet) {
      error = "out of memory";
      return false;
    }
    packet->pts = packet->dts = queued.pts;
    packets.push_back(packet);
    return true;
  }
  // The encoder may still hold the last picture: this copies it if so.
  const int result = g_av.av_frame_make_writable(encoder.frame);
  if (result < 0) {
    error = AvError(result);
    return false;
  }
  // A repeat reuses the picture already in the encoder's frame; a fresh encoder has none and must
  // convert it.
  if (!queued.repeat || !encoder.have_picture) {
    const Picture& picture = *queued.picture;
    const CanvasMap& map = picture.width == pc::kTextPictureWidth ? state.text_map : state.graphics_map;
    if (kind == Kind::kMkv) {
      ConvertRgb(picture, map, encoder.frame);
    } else {
      ConvertYuv(picture, map, encoder.frame);
    }
    encoder.have_picture = true;
  }
  encoder.frame->pts = queued.pts;
  const size_t before = packets.size();
  if (!Encode(encoder, encoder.frame, packets, error)) return false;
  if (kind == Kind::kMkv && packets.size() == before + 1) {
    g_av.av_packet_free(&encoder.last_packet);
    encoder.last_packet = g_av.av_packet_clone(packets.back());
  }
  return true;
}

}  // namespace

void Work(VideoState& state) {
  std::unique_lock<std::mutex> lock(state.mutex);
  for (;;) {
    state.changed.wait(lock, [&] {
      return Stopped(state) || state.next_to_take - state.first_stretch < static_cast<int64_t>(state.stretches.size());
    });
    if (Stopped(state)) return;
    const int64_t number = state.next_to_take++;
    // The reference outlives the unlocked spans because a stretch is removed only once done, and
    // only this worker marks it so. With first_stretch 3, stretch 5 is at index 2.
    Stretch& stretch = state.stretches[static_cast<size_t>(number - state.first_stretch)];
    Encoder encoder;
    if (number == 0) std::swap(encoder, state.first_encoder);
    lock.unlock();
    std::string error;
    bool ok = encoder.codec || OpenEncoder(state.kind, state.plan, state.graphics_map,
                                           state.format->oformat->flags & AVFMT_GLOBALHEADER, encoder, error);
    const AVCodecParameters* stream = state.stream->codecpar;
    // All stretches share one stream header, so an encoder with different extradata would yield
    // packets that do not match it.
    if (ok && (encoder.codec->extradata_size != stream->extradata_size ||
               (stream->extradata_size > 0 && memcmp(encoder.codec->extradata, stream->extradata,
                                                     static_cast<size_t>(stream->extradata_size)) != 0))) {
      error = std::string("the ") + state.format->oformat->name + " encoders' stream headers differ";
      ok = false;
    }
    lock.lock();
    while (ok) {
      state.changed.wait(lock, [&] { return Stopped(state) || !stretch.frames.empty() || stretch.closed; });
      if (Stopped(state)) break;
      const bool last = stretch.frames.empty();
      QueuedFrame queued;
      if (!last) {
        queued = std::move(stretch.frames.front());
        stretch.frames.pop_front();
        --state.queued;
        state.changed.notify_all();
      }
      lock.unlock();
      std::vector<AVPacket*> packets;
      ok = last ? Encode(encoder, nullptr, packets, error) : EncodeFrame(state, encoder, queued, packets, error);
      queued.picture.reset();
      lock.lock();
      stretch.packets.insert(stretch.packets.end(), packets.begin(), packets.end());
      if (ok && last) stretch.done = true;
      // This may remove the finished stretch, so `stretch` must not be touched after the last
      // pass.
      ok = ok && WriteReady(state, error);
      if (last) break;
    }
    if (!ok && state.error.empty()) state.error = error;
    state.changed.notify_all();
    lock.unlock();
    CloseEncoder(encoder);
    lock.lock();
  }
}

}  // namespace host::video

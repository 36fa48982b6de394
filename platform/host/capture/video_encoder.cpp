// Each codec's settings, and the encoders' plan.
#include "platform/host/capture/video_encoder.h"

#include <algorithm>
#include <numeric>

#include "platform/host/capture/cores.h"

namespace host::video {

void CloseEncoder(Encoder& encoder) {
  g_av.av_packet_free(&encoder.packet);
  g_av.av_packet_free(&encoder.last_packet);
  g_av.av_frame_free(&encoder.frame);
  g_av.avcodec_free_context(&encoder.codec);
  encoder.have_picture = false;
}

bool OpenEncoder(Kind kind, const Plan& plan, const CanvasMap& size, bool global_header, Encoder& encoder,
                 std::string& error) {
  const char* name = kind == Kind::kMp4 ? "libx264" : kind == Kind::kWebm ? "libvpx-vp9" : "ffv1";
  const AVCodec* codec = g_av.avcodec_find_encoder_by_name(name);
  if (!codec) {
    error = std::string("this FFmpeg has no ") + name + " encoder";
    return false;
  }
  encoder.codec = g_av.avcodec_alloc_context3(codec);
  encoder.frame = g_av.av_frame_alloc();
  encoder.packet = g_av.av_packet_alloc();
  if (!encoder.codec || !encoder.frame || !encoder.packet) {
    CloseEncoder(encoder);
    error = "out of memory";
    return false;
  }
  AVCodecContext* c = encoder.codec;
  c->time_base = kFramePeriod;
  c->framerate = kFrameRate;
  c->thread_count = plan.threads;
  AVDictionary* options = nullptr;
  c->width = size.width;
  c->height = size.height;
  // The shape of a pixel that makes the frame 4:3.
  const int aspect_gcd = std::gcd(4 * size.height, 3 * size.width);
  c->sample_aspect_ratio = {4 * size.height / aspect_gcd, 3 * size.width / aspect_gcd};
  if (kind == Kind::kMkv) {
    c->pix_fmt = AV_PIX_FMT_0RGB32;
    c->color_range = AVCOL_RANGE_JPEG;
    c->colorspace = AVCOL_SPC_RGB;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_IEC61966_2_1;
    c->gop_size = 1;
    c->level = 3;  // FFV1 version 3: a checksum in every slice
    g_av.av_dict_set(&options, "slicecrc", "1", 0);
    // The range coder: smaller files than Golomb-Rice codes here, worth its
    // time, where the large context model is not (bench/HISTORY.md).
    g_av.av_dict_set(&options, "coder", "range_def", 0);
  } else {
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->color_range = AVCOL_RANGE_MPEG;
    c->colorspace = AVCOL_SPC_SMPTE170M;
    c->color_primaries = AVCOL_PRI_BT709;  // the primaries of sRGB, which the DAC's colours are
    c->color_trc = AVCOL_TRC_IEC61966_2_1;
    if (kind == Kind::kMp4) {
      // CRF 18 keeps neighbouring shades of the fan in order; the only
      // motion is in the colours, so the quickest whole-pixel motion search
      // and fixed, unreferenced B-frames cost nothing in quality and save
      // time and size (bench/HISTORY.md).
      g_av.av_dict_set(&options, "preset", "veryfast", 0);
      g_av.av_dict_set(&options, "crf", "18", 0);
      g_av.av_dict_set(&options, "x264-params", "me=dia:subme=0:b-adapt=0:b-pyramid=none", 0);
    } else {
      // Constant quality 30 of 63 at libvpx's quickest real-time speed keeps
      // the fan's shades in order with no flat patches (bench/HISTORY.md);
      // speed 9 is set by the older name `speed`, as FFmpeg's cpu-used stops
      // at 8.
      c->bit_rate = 0;
      c->gop_size = static_cast<int>(plan.stretch_frames);
      g_av.av_dict_set(&options, "deadline", "realtime", 0);
      g_av.av_dict_set(&options, "speed", "9", 0);
      g_av.av_dict_set(&options, "row-mt", "1", 0);
      g_av.av_dict_set(&options, "tile-columns", "2", 0);  // four tiles: the most 1600 pixels allow
      g_av.av_dict_set(&options, "lag-in-frames", "0", 0);
      g_av.av_dict_set(&options, "crf", "30", 0);
    }
  }
  if (global_header) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int result = g_av.avcodec_open2(c, codec, &options);
  g_av.av_dict_free(&options);
  if (result < 0) {
    CloseEncoder(encoder);
    error = std::string("cannot start the ") + name + " encoder: " + AvError(result);
    return false;
  }
  encoder.frame->format = c->pix_fmt;
  encoder.frame->width = c->width;
  encoder.frame->height = c->height;
  encoder.frame->sample_aspect_ratio = c->sample_aspect_ratio;
  encoder.frame->color_range = c->color_range;
  encoder.frame->colorspace = c->colorspace;
  encoder.frame->color_primaries = c->color_primaries;
  encoder.frame->color_trc = c->color_trc;
  result = g_av.av_frame_get_buffer(encoder.frame, 0);
  if (result < 0) {
    CloseEncoder(encoder);
    error = AvError(result);
    return false;
  }
  return true;
}

bool Encode(Encoder& encoder, AVFrame* frame, std::vector<AVPacket*>& packets, std::string& error) {
  int result = g_av.avcodec_send_frame(encoder.codec, frame);
  while (result >= 0) {
    result = g_av.avcodec_receive_packet(encoder.codec, encoder.packet);
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
    if (result < 0) break;
    AVPacket* packet = g_av.av_packet_alloc();
    if (!packet) {
      g_av.av_packet_unref(encoder.packet);
      error = "out of memory";
      return false;
    }
    g_av.av_packet_move_ref(packet, encoder.packet);
    packets.push_back(packet);
  }
  error = "the encoder failed: " + AvError(result);
  return false;
}

// H.264 and VP9: an encoder for every three cores, rounding up, up to six
// (each keeps its own pictures in memory), the cores shared among them, the
// split that measured quickest (bench/HISTORY.md). With one encoder H.264 is
// one stretch: an IDR picture every 128 frames would only cost size.
Plan PlanFor(Kind kind) {
  const int cores = CoreCount(64);
  if (kind == Kind::kMkv) return {cores < 8 ? cores : 8, 16, 1};
  const int encoders = std::min((cores + 2) / 3, 6);
  if (kind == Kind::kMp4 && encoders == 1) return {1, INT64_MAX, 0};
  return {encoders, 128, std::clamp((cores + encoders - 1) / encoders, 2, 8)};
}

}  // namespace host::video

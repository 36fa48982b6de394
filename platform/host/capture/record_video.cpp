// Video recordings through FFmpeg's libraries: .mp4 (H.264 by libx264,
// yuv420p, its index moved to the front so that playing can start before the
// file is loaded), .webm (VP9 by libvpx) and .mkv (FFV1, lossless RGB).
//
// Each frame of the VGA is one picture of a constant-rate stream whose time
// base is the VGA's own frame, 800 x 449 dots at 25.175 MHz = 1796/125875 s,
// so frame n starts at exactly n / 70.0863 s (Matroska and WebM store
// milliseconds, and round to them). A pause in real time leaves a gap of
// whole frames, which lengthens the frame shown before it.
//
// The .mp4 and .webm pictures are 1600x1200: each pixel 5 wide and 6 tall,
// by nearest pixel, which is 4:3 with square pixels. Since both factors are
// at least 2, every pixel owns whole samples of the halved colour planes, so
// no one-pixel line is smeared into its neighbours. A text screen fills the
// same 1600x1200, each 9x16 cell 20x48 (record_canvas.h). The .mkv keeps
// 320x200 with a sample aspect ratio of 5:6; a file that holds text screens
// is 720x400 with 20:27, as the monitor shows mode 03h: the text screen dot
// for dot, and each graphics pixel a block of 3 or 2 columns by 2 rows of
// its colour, so that decoding gives back every frame exactly.
//
// Encoding runs on worker threads: the emulated PC hands over each frame's
// indices and DAC (64 KB, 288 KB for a text screen) and goes on. One
// encoder keeps only a few cores busy at this size (bench/HISTORY.md), so
// H.264 and VP9 are encoded by several encoders at once, each
// on its own stretch of 128 frames that starts with a key frame (an IDR
// picture for H.264; libvpx puts one every 128 frames anyway). The H.264
// encoders' headers are the same, so one serves the file; each counts its
// decoding times from its own first frame, so they are given again across
// stretches, as one encoder would have given them. FFV1 frames stand alone,
// so its stretches are short. Packets go to the file in order as soon as the
// start of the frame after theirs is known, which gives their duration.
#include <dlfcn.h>
#include <errno.h>
#include <math.h>
#include <string.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

#include "platform/host/capture/cores.h"
#include "platform/host/capture/record_canvas.h"
#include "platform/host/capture/record_format.h"
#include "platform/pc/adapter.h"
#include "platform/pc/text_screen.h"

namespace host {

namespace {

// 800 x 449 / 25,175,000 s, reduced.
constexpr AVRational kFramePeriod = {1796, 125875};
constexpr AVRational kFrameRate = {125875, 1796};
constexpr int kVideoWidth = 1600;
constexpr int kVideoHeight = 1200;
constexpr size_t kQueuedFrames = 8;  // ahead of a single encoder
constexpr int kIoBufferBytes = 1 << 16;

enum class Kind { kMp4, kWebm, kMkv };

// How a format is encoded: how many encoders work at once, each on its own
// stretch of frames, how long a stretch is, and the threads of each encoder.
struct Plan {
  int encoders;
  int64_t stretch_frames;
  int threads;  // 0: the encoder's own choice
};

struct Picture {
  int width = 0;
  std::vector<uint8_t> pixels;  // rows of `width` DAC entries
  uint8_t dac[256][3];
};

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

struct Encoder {
  AVCodecContext* codec = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  bool have_picture = false;        // whether `frame` holds a converted picture
  AVPacket* last_packet = nullptr;  // FFV1: the last picture, coded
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
  std::deque<Stretch> stretches;         // from the first not yet written; references stay put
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

VideoState* g_video = nullptr;  // on the heap: the workers must not meet static destructors

// FFmpeg's libraries are loaded when a video is first recorded, not at
// start-up, where they and their codecs' libraries would slow every run
// (bench/HISTORY.md). These are the functions used.
#define PALETTE_DEMO_AV_FUNCTIONS(X) \
  X(av_dict_set)                     \
  X(av_dict_free)                    \
  X(av_strerror)                     \
  X(av_strdup)                       \
  X(av_malloc)                       \
  X(av_log_set_level)                \
  X(av_freep)                        \
  X(av_free)                         \
  X(av_frame_make_writable)          \
  X(av_frame_get_buffer)             \
  X(av_frame_free)                   \
  X(av_frame_alloc)                  \
  X(avutil_version)                  \
  X(av_packet_free)                  \
  X(av_packet_clone)                 \
  X(av_packet_alloc)                 \
  X(avcodec_send_frame)              \
  X(avcodec_receive_packet)          \
  X(avcodec_parameters_from_context) \
  X(avcodec_open2)                   \
  X(avcodec_free_context)            \
  X(avcodec_find_encoder_by_name)    \
  X(avcodec_alloc_context3)          \
  X(av_packet_unref)                 \
  X(av_packet_rescale_ts)            \
  X(av_packet_move_ref)              \
  X(avcodec_version)                 \
  X(avio_flush)                      \
  X(avio_context_free)               \
  X(avio_alloc_context)              \
  X(avformat_write_header)           \
  X(avformat_new_stream)             \
  X(avformat_free_context)           \
  X(avformat_alloc_output_context2)  \
  X(av_write_trailer)                \
  X(av_write_frame)

struct AvLibrary {
#define PALETTE_DEMO_AV_POINTER(name) decltype(&::name) name = nullptr;
  PALETTE_DEMO_AV_FUNCTIONS(PALETTE_DEMO_AV_POINTER)
#undef PALETTE_DEMO_AV_POINTER
};

AvLibrary g_av;

// Loads libavformat of the version the headers describe, and with it the
// libavcodec and libavutil it was built with; false with `error` set.
bool LoadAv(std::string& error) {
  if (g_av.av_write_frame) return true;
  const char* const name = "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);
  void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    error = std::string("cannot load FFmpeg's ") + name +
            " (Debian: libavformat" AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR) ")";
    return false;
  }
  AvLibrary loaded;
  bool found = true;
#define PALETTE_DEMO_AV_LOOK_UP(symbol) \
  found = found && (loaded.symbol = reinterpret_cast<decltype(&::symbol)>(dlsym(library, #symbol)));
  PALETTE_DEMO_AV_FUNCTIONS(PALETTE_DEMO_AV_LOOK_UP)
#undef PALETTE_DEMO_AV_LOOK_UP
  if (!found || loaded.avcodec_version() >> 16 != LIBAVCODEC_VERSION_MAJOR ||
      loaded.avutil_version() >> 16 != LIBAVUTIL_VERSION_MAJOR) {
    dlclose(library);
    error = std::string(name) + " is not the FFmpeg this program was built with";
    return false;
  }
  g_av = loaded;
  return true;
}

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  g_av.av_strerror(code, text, sizeof text);
  return text;
}

// The output: the recorder's file, written through its descriptor.
int WritePacket(void* opaque, uint8_t* bytes, int size) {
  const int fd = *static_cast<int*>(opaque);
  int done = 0;
  while (done < size) {
    const ssize_t written = write(fd, bytes + done, static_cast<size_t>(size - done));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return AVERROR(written < 0 ? errno : EIO);
    done += static_cast<int>(written);
  }
  return size;
}

int64_t Seek(void* opaque, int64_t offset, int whence) {
  const int fd = *static_cast<int*>(opaque);
  if (whence == AVSEEK_SIZE) {
    const off_t here = lseek(fd, 0, SEEK_CUR);
    const off_t end = lseek(fd, 0, SEEK_END);
    lseek(fd, here, SEEK_SET);
    return end < 0 ? AVERROR(errno) : end;
  }
  const off_t at = lseek(fd, offset, whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : at;
}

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

bool Stopped(const VideoState& state) { return state.stopping || !state.error.empty(); }

// Writes, in order, the packets whose duration is known; the lock is held.
bool WriteReady(VideoState& state, std::string& error) {
  while (!state.stretches.empty()) {
    Stretch& stretch = state.stretches.front();
    while (!stretch.packets.empty()) {
      AVPacket* packet = stretch.packets.front();
      const auto next = state.next_pts.find(packet->pts);
      if (next == state.next_pts.end()) return true;
      packet->duration = next->second - packet->pts;
      state.next_pts.erase(next);
      stretch.packets.pop_front();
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
    if (!stretch.done) return true;
    state.stretches.pop_front();
    ++state.first_stretch;
  }
  return true;
}

void CloseEncoder(Encoder& encoder) {
  g_av.av_packet_free(&encoder.packet);
  g_av.av_packet_free(&encoder.last_packet);
  g_av.av_frame_free(&encoder.frame);
  g_av.avcodec_free_context(&encoder.codec);
  encoder.have_picture = false;
}

// Sets up an encoder for `kind` with frames of `size`; false with `error` set.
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

// Sends `frame` (null: the end) and collects what the encoder gives back.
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

bool EncodeFrame(const VideoState& state, Encoder& encoder, const QueuedFrame& queued, std::vector<AVPacket*>& packets,
                 std::string& error) {
  const Kind kind = state.kind;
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

// Takes each stretch in turn, encodes its frames as they come and empties
// the encoder when the stretch is closed.
void Work() {
  VideoState& state = *g_video;
  std::unique_lock<std::mutex> lock(state.mutex);
  for (;;) {
    state.changed.wait(lock, [&] {
      return Stopped(state) || state.next_to_take - state.first_stretch < static_cast<int64_t>(state.stretches.size());
    });
    if (Stopped(state)) return;
    const int64_t number = state.next_to_take++;
    Stretch& stretch = state.stretches[static_cast<size_t>(number - state.first_stretch)];
    Encoder encoder;
    if (number == 0) std::swap(encoder, state.first_encoder);
    lock.unlock();
    std::string error;
    bool ok = encoder.codec || OpenEncoder(state.kind, state.plan, state.graphics_map,
                                           state.format->oformat->flags & AVFMT_GLOBALHEADER, encoder, error);
    const AVCodecParameters* stream = state.stream->codecpar;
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

void Abandon() {
  if (!g_video) return;
  VideoState& state = *g_video;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    state.stopping = true;
  }
  state.changed.notify_all();
  for (std::thread& worker : state.workers) worker.join();
  for (Stretch& stretch : state.stretches) {
    for (AVPacket* packet : stretch.packets) g_av.av_packet_free(&packet);
  }
  CloseEncoder(state.first_encoder);
  if (state.format) {
    if (state.format->pb) {
      g_av.av_freep(&state.format->pb->buffer);
      g_av.avio_context_free(&state.format->pb);
    }
    g_av.avformat_free_context(state.format);
  }
  delete g_video;
  g_video = nullptr;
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

bool Begin(Kind kind, FILE* file, const std::string& path, bool with_text, std::string& error) {
  Abandon();
  if (!LoadAv(error)) return false;
  g_video = new VideoState;
  VideoState& state = *g_video;
  state.kind = kind;
  state.plan = PlanFor(kind);
  int width = kVideoWidth, height = kVideoHeight;
  if (kind == Kind::kMkv) {
    width = with_text ? pc::kTextPictureWidth : pc::kScreenWidth;
    height = with_text ? pc::kTextPictureHeight : pc::kScreenHeight;
  }
  state.graphics_map = MapOntoCanvas(pc::kScreenWidth, pc::kScreenHeight, width, height);
  state.text_map = MapOntoCanvas(pc::kTextPictureWidth, pc::kTextPictureHeight, width, height);
  state.fd = fileno(file);
  g_av.av_log_set_level(AV_LOG_QUIET);  // failures are reported as one line of our own

  const char* muxer = kind == Kind::kMp4 ? "mp4" : kind == Kind::kWebm ? "webm" : "matroska";
  int result = g_av.avformat_alloc_output_context2(&state.format, nullptr, muxer, nullptr);
  if (result < 0 || !state.format) {
    error = std::string("this FFmpeg has no ") + muxer + " writer";
    Abandon();
    return false;
  }
  // MP4's second pass, which moves the index to the front, reads the file
  // back by this name.
  state.format->url = g_av.av_strdup(("file:" + path).c_str());
  uint8_t* buffer = static_cast<uint8_t*>(g_av.av_malloc(kIoBufferBytes));
  if (buffer) {
    state.format->pb = g_av.avio_alloc_context(buffer, kIoBufferBytes, 1, &state.fd, nullptr, WritePacket, Seek);
  }
  if (!state.format->url || !state.format->pb) {
    if (!state.format->pb) g_av.av_free(buffer);
    error = "out of memory";
    Abandon();
    return false;
  }
  if (!OpenEncoder(kind, state.plan, state.graphics_map, state.format->oformat->flags & AVFMT_GLOBALHEADER,
                   state.first_encoder, error)) {
    Abandon();
    return false;
  }
  state.stream = g_av.avformat_new_stream(state.format, nullptr);
  if (!state.stream) {
    error = "out of memory";
    Abandon();
    return false;
  }
  g_av.avcodec_parameters_from_context(state.stream->codecpar, state.first_encoder.codec);
  state.stream->time_base = kFramePeriod;
  state.stream->avg_frame_rate = kFrameRate;
  state.stream->r_frame_rate = kFrameRate;
  state.stream->sample_aspect_ratio = state.first_encoder.codec->sample_aspect_ratio;
  state.delay = state.first_encoder.codec->has_b_frames;

  AVDictionary* options = nullptr;
  if (kind == Kind::kMp4) g_av.av_dict_set(&options, "movflags", "+faststart", 0);
  result = g_av.avformat_write_header(state.format, &options);
  g_av.av_dict_free(&options);
  if (result < 0) {
    error = AvError(result);
    Abandon();
    return false;
  }
  for (int i = 0; i < state.plan.encoders; ++i) state.workers.emplace_back(Work);
  return true;
}

bool Add(const RecordPicture& shown, FrameStart start, bool repeat, std::string& error) {
  VideoState& state = *g_video;
  std::shared_ptr<const Picture> picture = state.last_picture;
  if (!repeat || !picture) {
    auto copy = std::make_shared<Picture>();
    copy->width = shown.width;
    copy->pixels.assign(shown.pixels, shown.pixels + static_cast<size_t>(shown.width) * shown.height);
    memcpy(copy->dac, shown.dac, sizeof copy->dac);
    picture = std::move(copy);
  }
  // Enough frames for every encoder to have a whole stretch to work on.
  const size_t most_queued =
      state.plan.encoders == 1 ? kQueuedFrames : static_cast<size_t>(state.plan.encoders * state.plan.stretch_frames);
  std::unique_lock<std::mutex> lock(state.mutex);
  state.changed.wait(lock, [&] { return Stopped(state) || state.queued < most_queued; });
  if (Stopped(state)) {
    error = state.error;
    return false;
  }
  if (state.last_pts >= 0) state.next_pts[state.last_pts] = start.frames;
  state.last_pts = start.frames;
  if (state.delay > 0) state.starts.push_back(start.frames);
  state.last_picture = picture;
  if (state.stretches.empty() || state.stretches.back().count == state.plan.stretch_frames) {
    if (!state.stretches.empty()) state.stretches.back().closed = true;
    state.stretches.emplace_back();
  }
  Stretch& stretch = state.stretches.back();
  stretch.frames.push_back({std::move(picture), start.frames, repeat});
  ++stretch.count;
  ++state.queued;
  state.changed.notify_all();
  if (!WriteReady(state, error)) {
    state.error = error;
    state.changed.notify_all();
    return false;
  }
  return true;
}

bool Finish(FrameStart end, std::string& error) {
  VideoState& state = *g_video;
  std::unique_lock<std::mutex> lock(state.mutex);
  if (state.last_pts >= 0) state.next_pts[state.last_pts] = end.frames;
  if (!state.stretches.empty()) state.stretches.back().closed = true;
  state.changed.notify_all();
  if (!WriteReady(state, error)) {
    state.error = error;
    state.changed.notify_all();
    return false;
  }
  state.changed.wait(lock, [&] { return Stopped(state) || state.stretches.empty(); });
  if (Stopped(state)) {
    error = state.error;
    return false;
  }
  lock.unlock();
  int result = g_av.av_write_trailer(state.format);
  if (result >= 0) {
    g_av.avio_flush(state.format->pb);
    result = state.format->pb->error;
  }
  if (result < 0) {
    error = AvError(result);
    return false;
  }
  return true;
}

bool BeginMp4(FILE* file, const std::string& path, bool with_text, std::string& error) {
  return Begin(Kind::kMp4, file, path, with_text, error);
}
bool BeginWebm(FILE* file, const std::string& path, bool with_text, std::string& error) {
  return Begin(Kind::kWebm, file, path, with_text, error);
}
bool BeginMkv(FILE* file, const std::string& path, bool with_text, std::string& error) {
  return Begin(Kind::kMkv, file, path, with_text, error);
}

const RecordFormat kMp4 = {BeginMp4, Add, Finish, Abandon, true, true};
const RecordFormat kWebm = {BeginWebm, Add, Finish, Abandon, true, true};
const RecordFormat kMkv = {BeginMkv, Add, Finish, Abandon, true, false};

}  // namespace

const RecordFormat* Mp4Format() { return &kMp4; }
const RecordFormat* WebmFormat() { return &kWebm; }
const RecordFormat* MkvFormat() { return &kMkv; }

}  // namespace host

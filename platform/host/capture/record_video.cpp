// Video recordings through FFmpeg's libraries, the muxer's side: .mp4 (H.264 by libx264,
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
#include <errno.h>
#include <unistd.h>

#include <functional>

#include "platform/host/capture/record_format.h"
#include "platform/host/capture/video_stretches.h"
#include "platform/pc/adapter.h"
#include "platform/pc/text_screen.h"

namespace host {

namespace {

using namespace video;

constexpr int kIoBufferBytes = 1 << 16;

VideoState* g_video = nullptr;  // on the heap: the workers must not meet static destructors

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
  for (int i = 0; i < state.plan.encoders; ++i) state.workers.emplace_back(Work, std::ref(state));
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

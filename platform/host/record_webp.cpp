// Lossless animated WebP through libwebp. Each frame is encoded on its own as
// a lossless picture of the rectangle that changed since the frame before,
// on a few worker threads at once, and the frames are put together with
// libwebp's muxer when the recording ends. The animation stays in memory
// until then.
#include <errno.h>
#include <string.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/host/adapter.h"
#include "platform/host/png.h"
#include "platform/host/record_format.h"

namespace host {

namespace {

constexpr int kMaxWorkers = 8;
constexpr size_t kMaxQueuedPerWorker = 4;  // bounds the pictures waiting in memory

struct Rect {
  int x, y, width, height;
};

struct Job {
  std::vector<uint32_t> argb;  // the rectangle's pixels, row by row
  Rect rect;
  int64_t start_ms;
  WebPMemoryWriter encoded;
  bool done = false;
  bool ok = false;
};

struct WebpState {
  FILE* file = nullptr;
  WebPConfig config;
  std::vector<uint32_t> previous;  // the whole last frame, 0 before the first
  std::deque<Job> jobs;            // in frame order; workers take the next undone one
  size_t next_job = 0;             // the first job no worker has taken
  size_t finished = 0;
  bool stopping = false;
  std::mutex mutex;
  std::condition_variable work;
  std::condition_variable progress;
  std::vector<std::thread> workers;
};

WebpState* g_webp = nullptr;  // on the heap: threads must not meet static destructors

void Work() {
  WebpState& state = *g_webp;
  std::unique_lock<std::mutex> lock(state.mutex);
  for (;;) {
    state.work.wait(lock, [&] { return state.stopping || state.next_job < state.jobs.size(); });
    if (state.next_job >= state.jobs.size()) return;
    Job& job = state.jobs[state.next_job++];
    lock.unlock();

    WebPPicture picture;
    bool ok = WebPPictureInit(&picture);
    picture.use_argb = 1;
    picture.width = job.rect.width;
    picture.height = job.rect.height;
    picture.argb = job.argb.data();
    picture.argb_stride = job.rect.width;
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &job.encoded;
    ok = ok && WebPEncode(&state.config, &picture);
    std::vector<uint32_t>().swap(job.argb);

    lock.lock();
    job.ok = ok;
    job.done = true;
    ++state.finished;
    state.progress.notify_all();
  }
}

void Abandon() {
  if (!g_webp) return;
  {
    std::lock_guard<std::mutex> lock(g_webp->mutex);
    g_webp->stopping = true;
    g_webp->next_job = g_webp->jobs.size();
  }
  g_webp->work.notify_all();
  for (std::thread& worker : g_webp->workers) worker.join();
  for (Job& job : g_webp->jobs) WebPMemoryWriterClear(&job.encoded);
  delete g_webp;
  g_webp = nullptr;
}

bool Begin(FILE* file, std::string& error) {
  Abandon();
  g_webp = new WebpState;
  if (!WebPConfigInit(&g_webp->config) || !WebPConfigLosslessPreset(&g_webp->config, 0)) {
    Abandon();
    error = "libwebp does not match the version this program was built with";
    return false;
  }
  // Above the fastest effort the files shrink by a tenth at four to eight
  // times the time.
  g_webp->config.exact = 1;
  g_webp->file = file;
  g_webp->previous.assign(kPictureBytes, 0);
  const unsigned cores = std::thread::hardware_concurrency();
  const int count = cores == 0 ? 2 : cores < kMaxWorkers ? static_cast<int>(cores) : kMaxWorkers;
  for (int i = 0; i < count; ++i) g_webp->workers.emplace_back(Work);
  return true;
}

// The smallest rectangle holding every pixel of `argb` that differs from
// the frame before, widened to even offsets as WebP frames need.
Rect Changed(const std::vector<uint32_t>& argb, bool first) {
  if (first) return {0, 0, kScreenWidth, kScreenHeight};
  int left = kScreenWidth, right = -1, top = kScreenHeight, bottom = -1;
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint32_t* row = argb.data() + y * kScreenWidth;
    const uint32_t* before = g_webp->previous.data() + y * kScreenWidth;
    if (memcmp(row, before, kScreenWidth * sizeof(uint32_t)) == 0) continue;
    if (top > y) top = y;
    bottom = y;
    int x = 0;
    while (row[x] == before[x]) ++x;
    if (left > x) left = x;
    x = kScreenWidth - 1;
    while (row[x] == before[x]) --x;
    if (right < x) right = x;
  }
  if (bottom < 0) return {0, 0, 2, 2};  // the same picture: a token rectangle
  left &= ~1;
  top &= ~1;
  return {left, top, right + 1 - left, bottom + 1 - top};
}

bool Add(const uint8_t* pixels, const uint8_t (*dac)[3], int64_t start_ms, std::string& error) {
  WebpState& state = *g_webp;
  uint32_t colours[256];
  for (int i = 0; i < 256; ++i) {
    colours[i] = 0xFF000000u | static_cast<uint32_t>(ExpandIntensity(dac[i][0])) << 16 |
                 static_cast<uint32_t>(ExpandIntensity(dac[i][1])) << 8 | ExpandIntensity(dac[i][2]);
  }
  std::vector<uint32_t> argb(kPictureBytes);
  for (int i = 0; i < kPictureBytes; ++i) argb[i] = colours[pixels[i]];

  std::unique_lock<std::mutex> lock(state.mutex);
  const Rect rect = Changed(argb, state.jobs.empty());
  state.progress.wait(lock, [&] {
    return state.jobs.size() - state.finished < kMaxQueuedPerWorker * state.workers.size();
  });
  for (const Job& job : state.jobs) {
    if (job.done && !job.ok) {
      error = "the encoder failed on a frame";
      return false;
    }
  }
  state.jobs.emplace_back();
  Job& job = state.jobs.back();
  job.rect = rect;
  job.start_ms = start_ms;
  WebPMemoryWriterInit(&job.encoded);
  job.argb.resize(static_cast<size_t>(rect.width) * rect.height);
  for (int y = 0; y < rect.height; ++y) {
    memcpy(job.argb.data() + y * rect.width, argb.data() + (rect.y + y) * kScreenWidth + rect.x,
           rect.width * sizeof(uint32_t));
  }
  state.previous.swap(argb);
  lock.unlock();
  state.work.notify_one();
  return true;
}

bool Finish(int64_t end_ms, std::string& error) {
  WebpState& state = *g_webp;
  {
    std::unique_lock<std::mutex> lock(state.mutex);
    state.progress.wait(lock, [&] { return state.finished == state.jobs.size(); });
  }
  WebPMux* mux = WebPMuxNew();
  WebPMuxAnimParams animation = {0xFF000000u, 0};  // black, looping forever
  bool ok = mux && WebPMuxSetCanvasSize(mux, kScreenWidth, kScreenHeight) == WEBP_MUX_OK &&
            WebPMuxSetAnimationParams(mux, &animation) == WEBP_MUX_OK;
  for (size_t i = 0; ok && i < state.jobs.size(); ++i) {
    const Job& job = state.jobs[i];
    const int64_t until_ms = i + 1 < state.jobs.size() ? state.jobs[i + 1].start_ms : end_ms;
    WebPMuxFrameInfo frame;
    memset(&frame, 0, sizeof frame);
    frame.bitstream.bytes = job.encoded.mem;
    frame.bitstream.size = job.encoded.size;
    frame.x_offset = job.rect.x;
    frame.y_offset = job.rect.y;
    frame.duration = static_cast<int>(until_ms - job.start_ms);
    frame.id = WEBP_CHUNK_ANMF;
    frame.dispose_method = WEBP_MUX_DISPOSE_NONE;
    frame.blend_method = WEBP_MUX_NO_BLEND;
    ok = job.ok && WebPMuxPushFrame(mux, &frame, 0) == WEBP_MUX_OK;
  }
  WebPData data;
  WebPDataInit(&data);
  ok = ok && WebPMuxAssemble(mux, &data) == WEBP_MUX_OK;
  if (mux) WebPMuxDelete(mux);
  if (!ok) {
    error = "the encoder could not put the animation together";
    return false;
  }
  const bool written = fwrite(data.bytes, 1, data.size, state.file) == data.size;
  if (!written) error = strerror(errno);
  WebPDataClear(&data);
  return written;
}

const RecordFormat kWebp = {".webp", "libwebp", Begin, Add, Finish, Abandon};

}  // namespace

const RecordFormat* WebpFormat() { return &kWebp; }

}  // namespace host

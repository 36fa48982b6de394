// Lossless animated WebP through libwebp. Each frame is encoded on its own,
// as a lossless picture of the rectangle that changed since the frame before,
// on a few worker threads at once. Frames go to the file in order as soon as
// they are encoded and their duration is known, so memory stays bounded
// however long the recording; the file's header, which holds its size, is
// written last.
//
// The canvas is 320x200, as the graphics are; a file that holds text
// screens is 640x400, the graphics' pixels doubled and the text screen in
// the VGA's 8-dot cells (record_canvas.h). WebP has no pixel shape: shown
// as they are, both are 16:10 where the monitor shows 4:3.
//
// The container: RIFF "WEBP" with a VP8X chunk (canvas size, the animation
// flag), an ANIM chunk (background, loop count) and one ANMF chunk per frame
// (offset, size, duration, blending) around the frame's VP8L chunk.
#include <errno.h>
#include <string.h>
#include <webp/encode.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/common/rect.h"
#include "platform/host/capture/cores.h"
#include "platform/host/capture/record_canvas.h"
#include "platform/host/capture/record_format.h"
#include "platform/pc/adapter.h"
#include "platform/pc/text_screen.h"

namespace host {

namespace {

constexpr int kMaxWorkers = 8;
constexpr size_t kMaxQueuedPerWorker = 4;    // bounds the pictures waiting in memory
constexpr long kHeaderBytes = 12 + 18 + 14;  // RIFF, VP8X and ANIM
constexpr size_t kRiffHeaderBytes = 12;      // what WebPEncode puts before the VP8L chunk

using common::Rect;

struct Job {
  std::vector<uint32_t> argb;     // the rectangle's pixels, row by row
  std::vector<uint32_t> changes;  // the same with unchanged pixels transparent
  Rect rect;
  int64_t start_ms;
  WebPMemoryWriter encoded;
  bool blend = false;  // whether `encoded` holds the changes, drawn over the frame before
  bool done = false;
  bool ok = false;
};

struct WebpState {
  FILE* file = nullptr;
  WebPConfig config;
  CanvasMap graphics_map;  // the pictures into the canvas
  CanvasMap text_map;
  std::vector<uint8_t> mapped;     // a picture on the canvas, as DAC entries
  std::vector<uint32_t> previous;  // the whole last frame
  std::deque<Job> jobs;            // in frame order, from the first not yet written
  size_t next_job = 0;             // the first job no worker has taken
  size_t done = 0;                 // jobs in `jobs` that are encoded
  bool stopping = false;
  bool any_blend = false;
  bool any_frame = false;
  std::mutex mutex;
  std::condition_variable work;
  std::condition_variable progress;
  std::vector<std::thread> workers;
};

WebpState* g_webp = nullptr;  // on the heap: threads must not meet static destructors

bool Encode(std::vector<uint32_t>& argb, const Rect& rect, const WebPConfig& config, WebPMemoryWriter& out) {
  WebPPicture picture;
  if (!WebPPictureInit(&picture)) return false;
  picture.use_argb = 1;
  picture.width = rect.width;
  picture.height = rect.height;
  picture.argb = argb.data();
  picture.argb_stride = rect.width;
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &out;
  return WebPEncode(&config, &picture) && out.size > kRiffHeaderBytes;
}

void Work() {
  WebpState& state = *g_webp;
  std::unique_lock<std::mutex> lock(state.mutex);
  for (;;) {
    state.work.wait(lock, [&] { return state.stopping || state.next_job < state.jobs.size(); });
    if (state.stopping) return;
    Job& job = state.jobs[state.next_job++];  // deque: stays put while others are added
    lock.unlock();

    bool ok = Encode(job.argb, job.rect, state.config, job.encoded);
    if (ok && !job.changes.empty()) {
      // Unchanged pixels left transparent often pack smaller: keep the smaller.
      WebPMemoryWriter changes;
      WebPMemoryWriterInit(&changes);
      if (Encode(job.changes, job.rect, state.config, changes) && changes.size < job.encoded.size) {
        WebPMemoryWriterClear(&job.encoded);
        job.encoded = changes;
        job.blend = true;
      } else {
        WebPMemoryWriterClear(&changes);
      }
    }
    std::vector<uint32_t>().swap(job.argb);
    std::vector<uint32_t>().swap(job.changes);

    lock.lock();
    job.ok = ok;
    job.done = true;
    ++state.done;
    state.progress.notify_all();
  }
}

void PutLe(uint8_t* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

bool WriteBytes(const void* bytes, size_t size, std::string& error) {
  if (fwrite(bytes, 1, size, g_webp->file) == size) return true;
  error = strerror(errno);
  return false;
}

// Writes the first job as an ANMF chunk that lasts until `until_ms`.
bool WriteFrame(const Job& job, int64_t until_ms, std::string& error) {
  if (!job.ok) {
    error = "the encoder failed on a frame";
    return false;
  }
  const uint8_t* vp8l = job.encoded.mem + kRiffHeaderBytes;
  const size_t vp8l_bytes = job.encoded.size - kRiffHeaderBytes;  // already even
  uint8_t header[24];
  memcpy(header, "ANMF", 4);
  PutLe(header + 4, static_cast<uint32_t>(16 + vp8l_bytes), 4);
  PutLe(header + 8, static_cast<uint32_t>(job.rect.x / 2), 3);
  PutLe(header + 11, static_cast<uint32_t>(job.rect.y / 2), 3);
  PutLe(header + 14, static_cast<uint32_t>(job.rect.width - 1), 3);
  PutLe(header + 17, static_cast<uint32_t>(job.rect.height - 1), 3);
  const int64_t duration_ms = until_ms - job.start_ms;
  PutLe(header + 20, static_cast<uint32_t>(duration_ms < 0xFFFFFF ? duration_ms : 0xFFFFFF), 3);
  header[23] = job.blend ? 0 : 2;  // bit 1: do not blend; bit 0 clear: do not dispose
  g_webp->any_blend = g_webp->any_blend || job.blend;
  g_webp->any_frame = true;
  return WriteBytes(header, sizeof header, error) && WriteBytes(vp8l, vp8l_bytes, error);
}

// Writes the leading jobs that are encoded and whose successor has started.
bool WriteReady(std::unique_lock<std::mutex>& lock, std::string& error) {
  WebpState& state = *g_webp;
  while (state.jobs.size() >= 2 && state.jobs.front().done) {
    Job job = std::move(state.jobs.front());
    const int64_t until_ms = state.jobs[1].start_ms;
    state.jobs.pop_front();
    --state.next_job;
    --state.done;
    lock.unlock();
    const bool ok = WriteFrame(job, until_ms, error);
    WebPMemoryWriterClear(&job.encoded);
    lock.lock();
    if (!ok) return false;
  }
  return true;
}

// One worker for each core this process may run on, up to kMaxWorkers.
int WorkerCount() { return CoreCount(kMaxWorkers); }

void Abandon() {
  if (!g_webp) return;
  {
    std::lock_guard<std::mutex> lock(g_webp->mutex);
    g_webp->stopping = true;
  }
  g_webp->work.notify_all();
  for (std::thread& worker : g_webp->workers) worker.join();
  for (Job& job : g_webp->jobs) WebPMemoryWriterClear(&job.encoded);
  delete g_webp;
  g_webp = nullptr;
}

bool Begin(FILE* file, const std::string&, bool with_text, std::string& error) {
  Abandon();
  g_webp = new WebpState;
  const int width = with_text ? 2 * pc::kScreenWidth : pc::kScreenWidth;
  const int height = with_text ? 2 * pc::kScreenHeight : pc::kScreenHeight;
  g_webp->graphics_map = MapOntoCanvas(pc::kScreenWidth, pc::kScreenHeight, width, height);
  g_webp->text_map = MapOntoCanvas(pc::kTextPictureWidth, pc::kTextPictureHeight, width, height);
  g_webp->mapped.resize(static_cast<size_t>(width) * height);
  // The fastest effort: more effort buys little size for its time
  // (bench/HISTORY.md).
  if (!WebPConfigInit(&g_webp->config) || !WebPConfigLosslessPreset(&g_webp->config, 0)) {
    Abandon();
    error = "libwebp does not match the version this program was built with";
    return false;
  }
  g_webp->file = file;
  const uint8_t placeholder[kHeaderBytes] = {};
  if (!WriteBytes(placeholder, sizeof placeholder, error)) {
    Abandon();
    return false;
  }
  for (int i = 0; i < WorkerCount(); ++i) g_webp->workers.emplace_back(Work);
  return true;
}

// The smallest rectangle holding every pixel of `argb` that differs from
// the frame before, widened to even offsets as WebP frames need; false if
// none does.
bool Changed(const std::vector<uint32_t>& argb, int width, int height, Rect& rect) {
  int left = width, right = -1, top = height, bottom = -1;
  for (int y = 0; y < height; ++y) {
    const uint32_t* row = argb.data() + y * width;
    const uint32_t* before = g_webp->previous.data() + y * width;
    if (memcmp(row, before, width * sizeof(uint32_t)) == 0) continue;
    if (top > y) top = y;
    bottom = y;
    int x = 0;
    while (row[x] == before[x]) ++x;
    if (left > x) left = x;
    x = width - 1;
    while (row[x] == before[x]) --x;
    if (right < x) right = x;
  }
  left &= ~1;
  top &= ~1;
  rect = {left, top, right + 1 - left, bottom + 1 - top};
  return bottom >= 0;
}

bool Add(const RecordPicture& picture, FrameStart start, bool, std::string& error) {
  const int64_t start_ms = start.ms;
  WebpState& state = *g_webp;
  uint32_t colours[256];
  for (int i = 0; i < 256; ++i) {
    colours[i] = 0xFF000000u | pc::DacToRgbWord(picture.dac[i]);
  }
  const CanvasMap& map = picture.width == pc::kTextPictureWidth ? state.text_map : state.graphics_map;
  const int width = map.width;
  MapPicture(picture.pixels, picture.width, map, state.mapped.data());
  std::vector<uint32_t> argb(state.mapped.size());
  for (size_t i = 0; i < argb.size(); ++i) argb[i] = colours[state.mapped[i]];

  const bool first = state.previous.empty();
  Rect rect = {0, 0, width, map.height};
  // Other indices or colours can still show the same picture: it only lasts longer.
  if (!first && !Changed(argb, width, map.height, rect)) return true;

  std::unique_lock<std::mutex> lock(state.mutex);
  state.jobs.emplace_back();
  Job& job = state.jobs.back();
  job.rect = rect;
  job.start_ms = start_ms;
  WebPMemoryWriterInit(&job.encoded);
  job.argb.resize(static_cast<size_t>(rect.width) * rect.height);
  for (int y = 0; y < rect.height; ++y) {
    memcpy(job.argb.data() + y * rect.width, argb.data() + (rect.y + y) * width + rect.x,
           rect.width * sizeof(uint32_t));
  }
  if (!first) {
    job.changes = job.argb;
    size_t unchanged = 0;
    for (int y = 0; y < rect.height; ++y) {
      const uint32_t* before = state.previous.data() + (rect.y + y) * width + rect.x;
      uint32_t* row = job.changes.data() + y * rect.width;
      for (int x = 0; x < rect.width; ++x) {
        if (row[x] != before[x]) continue;
        row[x] = 0;
        ++unchanged;
      }
    }
    // With less than this share unchanged, blending hardly ever wins in this
    // demo, and trying it is a second encode.
    if (unchanged * 10 < job.changes.size() * 3) std::vector<uint32_t>().swap(job.changes);
  }
  state.previous.swap(argb);
  state.work.notify_one();
  if (!WriteReady(lock, error)) return false;
  state.progress.wait(lock,
                      [&] { return state.jobs.size() - state.done < kMaxQueuedPerWorker * state.workers.size(); });
  return WriteReady(lock, error);
}

bool Finish(FrameStart end, std::string& error) {
  const int64_t end_ms = end.ms;
  WebpState& state = *g_webp;
  std::unique_lock<std::mutex> lock(state.mutex);
  state.progress.wait(lock, [&] { return state.done == state.jobs.size(); });
  if (!WriteReady(lock, error)) return false;
  if (!state.jobs.empty() && !WriteFrame(state.jobs.front(), end_ms, error)) return false;
  lock.unlock();

  const long size = ftell(state.file);
  uint8_t header[kHeaderBytes] = {};
  memcpy(header, "RIFF", 4);
  PutLe(header + 4, static_cast<uint32_t>(size - 8), 4);
  memcpy(header + 8, "WEBPVP8X", 8);
  PutLe(header + 16, 10, 4);
  header[20] = static_cast<uint8_t>(0x02 | (state.any_blend ? 0x10 : 0));  // animation, alpha
  PutLe(header + 24, static_cast<uint32_t>(state.graphics_map.width - 1), 3);
  PutLe(header + 27, static_cast<uint32_t>(state.graphics_map.height - 1), 3);
  memcpy(header + 30, "ANIM", 4);
  PutLe(header + 34, 6, 4);
  PutLe(header + 38, 0xFF000000u, 4);  // background: opaque black
  PutLe(header + 42, 0, 2);            // loop forever
  if (size < 0 || fseek(state.file, 0, SEEK_SET) != 0) {
    error = strerror(errno);
    return false;
  }
  return WriteBytes(header, sizeof header, error) && fseek(state.file, 0, SEEK_END) == 0;
}

const RecordFormat kWebp = {Begin, Add, Finish, Abandon, false, false};

}  // namespace

const RecordFormat* WebpFormat() { return &kWebp; }

}  // namespace host

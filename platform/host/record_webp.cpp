// Lossless animated WebP through libwebp's animation encoder. The encoder
// keeps the animation in memory; finish assembles it and writes it out.
#include <errno.h>
#include <string.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include "platform/host/adapter.h"
#include "platform/host/png.h"
#include "platform/host/record_format.h"

namespace host {

namespace {

struct WebpState {
  FILE* file = nullptr;
  WebPAnimEncoder* encoder = nullptr;
  WebPConfig config;
  WebPPicture picture;
  bool have_picture = false;
};

WebpState g_webp;

const char* EncoderError(const char* fallback) {
  const char* why = g_webp.encoder ? WebPAnimEncoderGetError(g_webp.encoder) : nullptr;
  return why && *why ? why : fallback;
}

void Abandon() {
  if (g_webp.encoder) WebPAnimEncoderDelete(g_webp.encoder);
  if (g_webp.have_picture) WebPPictureFree(&g_webp.picture);
  g_webp = WebpState();
}

bool Begin(FILE* file, std::string& error) {
  Abandon();
  WebPAnimEncoderOptions options;
  if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&g_webp.config) ||
      !WebPConfigLosslessPreset(&g_webp.config, 0) || !WebPPictureInit(&g_webp.picture)) {
    error = "libwebp does not match the version this program was built with";
    return false;
  }
  options.anim_params.loop_count = 0;  // forever
  g_webp.picture.use_argb = 1;
  g_webp.picture.width = kScreenWidth;
  g_webp.picture.height = kScreenHeight;
  g_webp.encoder = WebPAnimEncoderNew(kScreenWidth, kScreenHeight, &options);
  if (!g_webp.encoder || !WebPPictureAlloc(&g_webp.picture)) {
    Abandon();
    error = "out of memory";
    return false;
  }
  g_webp.have_picture = true;
  g_webp.file = file;
  return true;
}

bool Add(const uint8_t* pixels, const uint8_t (*dac)[3], int64_t start_ms, std::string& error) {
  uint32_t argb[256];
  for (int i = 0; i < 256; ++i) {
    argb[i] = 0xFF000000u | static_cast<uint32_t>(ExpandIntensity(dac[i][0])) << 16 |
              static_cast<uint32_t>(ExpandIntensity(dac[i][1])) << 8 | ExpandIntensity(dac[i][2]);
  }
  for (int y = 0; y < kScreenHeight; ++y) {
    uint32_t* row = g_webp.picture.argb + y * g_webp.picture.argb_stride;
    const uint8_t* source = pixels + y * kScreenWidth;
    for (int x = 0; x < kScreenWidth; ++x) row[x] = argb[source[x]];
  }
  if (!WebPAnimEncoderAdd(g_webp.encoder, &g_webp.picture, static_cast<int>(start_ms), &g_webp.config)) {
    error = EncoderError("the encoder refused a frame");
    return false;
  }
  return true;
}

bool Finish(int64_t end_ms, std::string& error) {
  WebPData data;
  WebPDataInit(&data);
  if (!WebPAnimEncoderAdd(g_webp.encoder, nullptr, static_cast<int>(end_ms), nullptr) ||
      !WebPAnimEncoderAssemble(g_webp.encoder, &data)) {
    error = EncoderError("the encoder could not assemble the animation");
    return false;
  }
  const bool written = fwrite(data.bytes, 1, data.size, g_webp.file) == data.size;
  if (!written) error = strerror(errno);
  WebPDataClear(&data);
  return written;
}

const RecordFormat kWebp = {".webp", "libwebp", Begin, Add, Finish, Abandon};

}  // namespace

const RecordFormat* WebpFormat() { return &kWebp; }

}  // namespace host

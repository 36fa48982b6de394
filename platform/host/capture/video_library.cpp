// The loader of FFmpeg's libraries.
#include "platform/host/capture/video_library.h"

#include <dlfcn.h>

namespace host::video {

// Holds the FFmpeg functions, null until LoadAv succeeds, so LoadAv must come before AvError or
// any other call through it.
AvLibrary g_av;

bool LoadAv(std::string& error) {
  if (g_av.av_write_frame) return true;
  const char* const name = "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);
  void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    // The loader's own reason: not installed, or installed and not loadable
    // (out of memory, out of file descriptors, a library of its own missing).
    const char* why = dlerror();
    error = std::string("cannot load FFmpeg's ") + name +
            " (Debian: libavformat" AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR) ")" +
            (why ? std::string(": ") + why : std::string());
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

}  // namespace host::video

// The window display as the program sees it: a stand-in that loads the
// window itself (window.cpp, linked with SDL2 and the window system's
// libraries) from its module only when the window is chosen or `auto` asks
// whether it could open. A run without the window loads none of those
// libraries, which would cost every start-up more than the run itself.
//
// The module lies beside the program in the build, and in the library
// folder the install gives it otherwise; it takes everything else it uses
// from the program, which exports its symbols for it.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <string>

#include "platform/host/display/display.h"

namespace host {

namespace {

const Display* g_loaded = nullptr;
std::string g_load_error;  // why the module could not be loaded, once tried
bool g_tried = false;

// The folder the program was started from.
std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return ".";
  const std::string program(path, static_cast<size_t>(length));
  const size_t slash = program.rfind('/');
  return slash == std::string::npos ? "." : program.substr(0, slash);
}

bool Load(std::string& error) {
  if (!g_tried) {
    g_tried = true;
    const std::string folder = ProgramFolder();
    for (const std::string& path : {folder + "/" PALETTE_DEMO_WINDOW_MODULE,
                                    folder + "/" PALETTE_DEMO_WINDOW_MODULE_DIR "/" PALETTE_DEMO_WINDOW_MODULE}) {
      if (access(path.c_str(), F_OK) != 0) continue;
      void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!module) {
        g_load_error = dlerror();
        break;
      }
      g_loaded = static_cast<const Display*>(dlsym(module, "palette_demo_window"));
      if (!g_loaded) g_load_error = path + " holds no window display";
      break;
    }
    if (!g_loaded && g_load_error.empty()) {
      g_load_error = PALETTE_DEMO_WINDOW_MODULE " is neither beside the program nor in " + folder +
                     "/" PALETTE_DEMO_WINDOW_MODULE_DIR;
    }
  }
  if (!g_loaded) error = "--display=window: cannot load the window display: " + g_load_error;
  return g_loaded != nullptr;
}

bool Available() {
  std::string error;
  return Load(error) && g_loaded->available();
}

bool Open(const common::Options& options, std::string& error) { return Load(error) && g_loaded->open(options, error); }

void ModeChanged(uint8_t mode) { g_loaded->mode_changed(mode); }

void FrameEnded(int64_t frame) { g_loaded->frame_ended(frame); }

void Close() {
  if (g_loaded) g_loaded->close();
}

}  // namespace

const Display kWindowDisplay = {"window", Available, Open, ModeChanged, FrameEnded, Close};

}  // namespace host

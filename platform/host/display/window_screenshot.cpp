// The names the window's screenshots are saved under.
#include "platform/host/display/window_screenshot.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "platform/host/display/display.h"

namespace host {

namespace {

constexpr int kMaxScreenshots = 1000;

}  // namespace

void SaveScreenshot(int64_t frame) {
  for (int n = 1; n < kMaxScreenshots; ++n) {
    char path[32];
    snprintf(path, sizeof path, "palette-demo-%03d.png", n);
    // Claiming the name first means an existing file is never overwritten.
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0 && errno == EEXIST) continue;
    std::string error;
    if (fd < 0) {
      error = std::string("cannot save the frame as ") + path + ": " + strerror(errno);
    } else {
      close(fd);
      if (DisplaySaveFrame(path, frame, error)) return;
      unlink(path);
    }
    fprintf(stderr, "palette-demo: %s\n", error.c_str());
    return;
  }
  fprintf(stderr, "palette-demo: cannot save the frame: palette-demo-001.png to -%03d.png all exist\n",
          kMaxScreenshots - 1);
}

}  // namespace host

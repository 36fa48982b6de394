// Start-up of the web page's program: the same demonstration on the same
// emulated PC, compiled to WebAssembly. The page gives the command line's
// options from its query string, read by the command line's own parser;
// the machine's waits go back to the browser (page.h), its pictures, text
// and end go to the page. The demonstration runs on a fiber of its own
// (platform/pc/run.h), which can stand paused at a frame and go back.
#include <emscripten.h>

#include <string>
#include <vector>

#include "platform/common/options.h"
#include "platform/pc/clock.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/pc/run.h"
#include "platform/platform.h"
#include "platform/web/page.h"

int main(int argc, char** argv) {
  common::Options options;
  std::string error;
  // What the page cannot do is refused as the command line refuses a bad
  // option: the options' table says which those are.
  if (!common::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), options, error, common::kPageFront)) {
    web::PageRefuse(error.c_str());
    return common::kExitUsage;
  }
  if (options.version) {
    web::PageShowUsage("palette-demo " PALETTE_DEMO_VERSION "\n");
    return 0;
  }
  if (options.help) {
    web::PageShowUsage(common::UsageText(common::kPageFront).c_str());
    return 0;
  }

  web::PageStart();
  pc::MachineReset();
  pc::ClockStart(options.pace, options.speed);
  if (options.have_keys && options.pause_at >= 0) {
    // A run shared while paused: its keys, and the page's once they are used
    // up, as the run went on from the frame it was shared at.
    pc::KeyboardUseReplay(std::move(options.keys), true);
  } else if (options.have_keys) {
    pc::KeyboardUseScript(std::move(options.keys));
  } else {
    pc::KeyboardUseInput();
  }
  web::PageWatchFrames(std::move(options.snapshots));
  // The run on a stack of its own (platform/pc/run.h), so that it can stand
  // at any frame and go back.
  const int status = pc::RunToEnd(options.pace, options.speed, options.pause_at);
  web::PageEnd(status, pc::RunEndMessage());
}

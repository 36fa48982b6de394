// The window's Ctrl+F5: the frame saved as the first free
// palette-demo-NNN.png in the current folder.
#pragma once

#include <stdint.h>

namespace host {

// Saves frame `frame` under the first name from palette-demo-001.png to
// palette-demo-999.png that no file has; an existing file is never
// overwritten. A failure is one line on standard error, and the run goes on.
void SaveScreenshot(int64_t frame);

}  // namespace host

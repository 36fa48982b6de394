// The break key while the colours cycle.
#pragma once

namespace host {

// From the fan's first rotation until the key that ends the cycling is
// read, the break key (Ctrl+C) ends the program at once, 130, at the end of
// the frame it came in, and not only when the fan is complete and the loop
// looks for a key. Call after every other frame-end hook is in place, so
// that the frame is recorded and snapshot first.
void BreakKeyWatch();

}  // namespace host

// How many threads the encoders may keep busy.
#pragma once

namespace host {

// The cores this process may run on, from 1 to `most`.
int CoreCount(int most);

}  // namespace host

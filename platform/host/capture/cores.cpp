// The cores of the process's affinity mask.
#include "platform/host/capture/cores.h"

#include <sched.h>

namespace host {

int CoreCount(int most) {
  cpu_set_t cores;
  const int count = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 2;
  return count < 1 ? 1 : count > most ? most : count;
}

}  // namespace host

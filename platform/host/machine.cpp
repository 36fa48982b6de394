// Power-on of the emulated PC.
#include "platform/host/machine.h"

#include "platform/host/adapter.h"

namespace host {

void MachineReset() {
  AdapterReset();
  BiosSetMode(0x03, false);
  RuntimeReset();
}

}  // namespace host

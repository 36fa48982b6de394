// The port accesses the emulated PC sees, recorded in order while a
// PortRecorder lives: for tests of the order in which the hardware is
// reached, and of what each access wrote or read.
#pragma once

#include <stdint.h>

#include <vector>

namespace test_support {

// One port access: a write of `value`, or a read that gave `value`.
struct PortAccess {
  bool write;
  uint16_t port;
  uint8_t value;
};

class PortRecorder {
 public:
  PortRecorder();
  PortRecorder(const PortRecorder&) = delete;
  PortRecorder& operator=(const PortRecorder&) = delete;
  ~PortRecorder();

  const std::vector<PortAccess>& accesses() const;
  void Clear();
};

}  // namespace test_support

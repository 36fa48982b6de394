// The emulated PC as it is at power-on, for the tests that run against it.
#pragma once

#include <gtest/gtest.h>

#include "platform/pc/clock.h"
#include "platform/pc/machine.h"

namespace test_support {

// Each test starts with no frame-end hook, the clock at maximum speed from
// dot 0 and the machine reset; the hooks it adds end with it.
class PowerOnTest : public ::testing::Test {
 protected:
  void SetUp() override { PowerOn(); }
  void TearDown() override { pc::ClockClearFrameEndHooks(); }

  static void PowerOn(pc::Pace pace = pc::Pace::kMax) {
    pc::ClockClearFrameEndHooks();
    pc::ClockStart(pace);
    pc::MachineReset();
  }
};

}  // namespace test_support

// The fades: each pass reads every DAC entry back, moves each component one
// step and writes the entry again. No copy of the current palette is kept.
#include "palette/palette.h"
#include "vga/vga.h"

namespace {

constexpr int16_t kPasses = 64;
constexpr uint8_t kMaxIntensity = 63;

uint8_t StepUp(uint8_t current, uint8_t target) {
  return (target > current && current < kMaxIntensity) ? static_cast<uint8_t>(current + 1) : current;
}

uint8_t StepDown(uint8_t current) { return current > 0 ? static_cast<uint8_t>(current - 1) : current; }

}  // namespace

void FadeIn() {
  for (int16_t pass = 0; pass < kPasses; ++pass) {
    WaitRetrace();
    for (int16_t i = 0; i <= 255; ++i) {
      uint8_t red, green, blue;
      ReadDacEntry(static_cast<uint8_t>(i), red, green, blue);
      const uint8_t* target = SavedPalette[i];
      red = StepUp(red, target[0]);
      green = StepUp(green, target[1]);
      blue = StepUp(blue, target[2]);
      WriteDacEntry(static_cast<uint8_t>(i), red, green, blue);
    }
  }
}

void FadeOut() {
  for (int16_t pass = 0; pass < kPasses; ++pass) {
    WaitRetrace();
    for (int16_t i = 0; i <= 255; ++i) {
      uint8_t red, green, blue;
      ReadDacEntry(static_cast<uint8_t>(i), red, green, blue);
      WriteDacEntry(static_cast<uint8_t>(i), StepDown(red), StepDown(green), StepDown(blue));
    }
  }
}

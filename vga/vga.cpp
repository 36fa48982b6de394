// The VGA access layer: each operation is one BIOS call, a fixed sequence of
// port accesses or one byte fill, in the order the hardware expects.
#include "vga/vga.h"

#include "platform/platform.h"

namespace {

constexpr uint16_t kDacReadIndex = 0x3C7;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;
constexpr uint16_t kInputStatus1 = 0x3DA;
constexpr uint8_t kVerticalRetrace = 0x08;

constexpr uint16_t kSetModeGraphics = 0x0013;  // AH = 00h, AL = mode 13h
constexpr uint16_t kSetModeText = 0x0003;      // AH = 00h, AL = mode 03h

}  // namespace

FarAddress ScreenBase = {0x0000, 0xA000};

void SetGraphicsMode() { VideoBiosCall(kSetModeGraphics); }

void SetTextMode() { VideoBiosCall(kSetModeText); }

void ReadDacEntry(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue) {
  PortOut(kDacReadIndex, index);
  red = PortIn(kDacData);
  green = PortIn(kDacData);
  blue = PortIn(kDacData);
}

void WriteDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  PortOut(kDacWriteIndex, index);
  PortOut(kDacData, red);
  PortOut(kDacData, green);
  PortOut(kDacData, blue);
}

void WaitRetrace() {
  while (PortIn(kInputStatus1) & kVerticalRetrace) {
  }
  while (!(PortIn(kInputStatus1) & kVerticalRetrace)) {
  }
}

void PlotPixel(int16_t x, int16_t y, uint8_t colour) {
  const uint16_t row = static_cast<uint16_t>(static_cast<uint16_t>(y) * 320u);
  const uint16_t offset = static_cast<uint16_t>(row + static_cast<uint16_t>(x) + ScreenBase.offset);
  FarFill(ScreenBase.segment, offset, colour, 1);
}

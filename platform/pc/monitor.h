// What the emulated monitor shows: the adapter's picture in the mode the
// BIOS set, 320x200 from the frame buffer in mode 13h, the 720x400 text
// screen in mode 03h. Pixels are DAC entries; the palette is the DAC, which
// a display shows through the pel mask.
#pragma once

#include <stdint.h>

#include <vector>

namespace pc {

struct MonitorPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // rows of `width` DAC entries
};

// Renders the picture of frame `frame` (the cursor and blinking characters
// as that frame shows them) into `picture`, reusing its storage.
void MonitorRender(int64_t frame, MonitorPicture& picture);

// What a frame's picture depends on: two frames with equal stamps show the
// same picture.
struct MonitorStamp {
  uint8_t mode;
  uint32_t memory_generation;  // of the frame buffer or the text screen
  uint32_t dac_generation;
  uint8_t pel_mask;
  int64_t blink_phase;  // text mode only
  bool operator==(const MonitorStamp& other) const {
    return mode == other.mode && memory_generation == other.memory_generation &&
           dac_generation == other.dac_generation && pel_mask == other.pel_mask && blink_phase == other.blink_phase;
  }
  bool operator!=(const MonitorStamp& other) const { return !(*this == other); }
};
MonitorStamp MonitorStampOf(int64_t frame);

}  // namespace pc

// The virtual VGA adapter: the registers the demonstration reaches through
// port I/O, the 64 KiB of video memory at A000h, the text window at
// B800h and the mode the video BIOS last set. One plain struct holds it all.
#pragma once

#include <stdint.h>

#include "platform/pc/text_screen.h"

namespace pc {

constexpr uint16_t kFrameBufferSegment = 0xA000;

constexpr int kVramBytes = 65536;  // A000:0000 to A000:FFFF
constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr int kPictureBytes = kScreenWidth * kScreenHeight;

// A 6-bit DAC intensity as the 8-bit value the screen shows.
constexpr uint8_t ExpandIntensity(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// A DAC entry (6-bit red, green, blue) as the 8-bit colour the screen shows.
struct Rgb {
  uint8_t r, g, b;
};
constexpr Rgb DacToRgb(const uint8_t entry[3]) {
  return {ExpandIntensity(entry[0]), ExpandIntensity(entry[1]), ExpandIntensity(entry[2])};
}
// The same as one word, 0xRRGGBB.
constexpr uint32_t DacToRgbWord(const uint8_t entry[3]) {
  return uint32_t{ExpandIntensity(entry[0])} << 16 | uint32_t{ExpandIntensity(entry[1])} << 8 |
         ExpandIntensity(entry[2]);
}

struct Adapter {
  uint8_t dac[256][3];      // 6-bit red, green, blue
  uint8_t write_index;      // 3C8h
  uint8_t write_component;  // 0 red, 1 green, 2 blue
  uint8_t read_index;       // 3C7h
  uint8_t read_component;
  uint8_t dac_state;         // what 3C7h reads: 3 after a read-index write, 0 after a write-index write
  uint8_t pel_mask;          // 3C6h
  uint8_t mode;              // last mode set through int 10h
  uint32_t dac_generation;   // bumped on every DAC write, so viewers can tell a change
  uint32_t vram_generation;  // bumped on every frame-buffer store
  uint8_t vram[kVramBytes];
  TextScreen text;  // mode 03h's memory and cursor
};

extern Adapter g_adapter;

// Power-on state: DAC all black, text mode 03h, pel mask FFh.
void AdapterReset();

// Port handlers; ports the adapter does not decode read FFh and ignore writes.
uint8_t AdapterIn(uint16_t port);
void AdapterOut(uint16_t port, uint8_t value);

// Sees every port access the program makes, with the value written or read;
// null for none. For tests that check the order of accesses.
using PortTrace = void (*)(bool write, uint16_t port, uint8_t value);
void AdapterSetTrace(PortTrace trace);

}  // namespace pc

// The DAC's lookup: each index through the PEL mask, then the DAC, then the
// 6-to-8-bit expansion.
#include "platform/common/dac_lookup.h"

#include <gtest/gtest.h>

namespace {

// A DAC whose 256 entries all differ: red i / 4, green i % 64, blue 63 - i / 4.
struct DistinctDac {
  uint8_t dac[256][3];
  DistinctDac() {
    for (int i = 0; i < 256; ++i) {
      // Red and blue repeat over four neighbouring indices, and green tells those four apart:
      // entries 4 and 5 both have red 1, but greens 4 and 5. All three stay within the DAC's 0 to
      // 63.
      dac[i][0] = static_cast<uint8_t>(i / 4);
      dac[i][1] = static_cast<uint8_t>(i % 64);
      dac[i][2] = static_cast<uint8_t>(63 - i / 4);
    }
  }
};

// Must pack in the same order as pc::DacToRgbWord, whose result the lookups are compared with.
uint32_t Word(pc::Rgb c) { return uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b; }

TEST(DacLookup, EachIndexShowsTheEntryThePelMaskLeaves) {
  const DistinctDac d;
  struct Case {
    uint8_t mask;
    int index, entry;
  };
  // The entry is index AND mask: 0x9C with 0xF0 gives 0x90, and 0x55 shares no bit with 0xAA, so
  // it gives 0.
  const Case cases[] = {
      {0xFF, 0x35, 0x35}, {0xFF, 0xFF, 0xFF}, {0x0F, 0x35, 0x05}, {0x0F, 0xF0, 0x00},
      {0xAA, 0xFF, 0xAA}, {0xAA, 0x55, 0x00}, {0x00, 0x80, 0x00}, {0xF0, 0x9C, 0x90},
  };
  for (const Case& c : cases) {
    uint32_t lookup[256];
    common::DacLookup(d.dac, c.mask, Word, lookup);
    EXPECT_EQ(lookup[c.index], pc::DacToRgbWord(d.dac[c.entry]))
        << "mask " << std::hex << int{c.mask} << ", index " << c.index;
  }
}

TEST(DacLookup, AMaskOfFourBitsRepeatsTheFirstSixteenEntries) {
  const DistinctDac d;
  uint32_t lookup[256];
  common::DacLookup(d.dac, 0x0F, Word, lookup);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(lookup[i], pc::DacToRgbWord(d.dac[i % 16])) << "index " << i;
}

TEST(DacLookup, SixBitIntensitiesWidenToTheFullByte) {
  uint8_t dac[256][3] = {};
  dac[1][0] = 63;
  dac[1][1] = 32;
  dac[1][2] = 1;
  uint32_t lookup[256];
  common::DacLookup(dac, 0xFF, Word, lookup);
  EXPECT_EQ(lookup[0], 0x000000u);
  // The top two bits are repeated at the bottom: 32 becomes 128 + 2 = 0x82 and 63 becomes 252 + 3
  // = 0xFF, where a plain shift by two would stop at 0xFC.
  EXPECT_EQ(lookup[1], 0xFF8204u);
}

}  // namespace

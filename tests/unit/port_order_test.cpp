// The palette operations reach the DAC in exactly the order the hardware
// wants: one retrace wait, then the entries in ascending order, each a full
// index-and-three-components access; the fades read every entry back on
// every pass. Checked on the trace of port accesses.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "draw/draw.h"
#include "palette/palette.h"
#include "platform/pc/adapter.h"
#include "platform/pc/clock.h"
#include "tests/support/port_trace.h"
#include "tests/support/power_on.h"
#include "vga/vga.h"

using namespace pc;
using test_support::PortAccess;

namespace {

// The trace as words: "W" for a run of Input Status reads ending in a
// retrace, "wN" and "rN" for a whole write or read of DAC entry N.
std::string Words(const std::vector<PortAccess>& trace) {
  std::string words;
  for (size_t i = 0; i < trace.size();) {
    const PortAccess& a = trace[i];
    if (!a.write && a.port == 0x3DA) {
      size_t end = i;
      while (end < trace.size() && !trace[end].write && trace[end].port == 0x3DA) ++end;
      words += (trace[end - 1].value & 0x08) ? "W " : "W? ";
      i = end;
      continue;
    }
    const bool dac_write = a.write && a.port == 0x3C8;
    const bool dac_read = a.write && a.port == 0x3C7;
    bool whole = (dac_write || dac_read) && i + 3 < trace.size();
    for (size_t k = 1; whole && k <= 3; ++k) {
      whole = trace[i + k].port == 0x3C9 && trace[i + k].write == dac_write;
    }
    if (!whole) return words + "?" + std::to_string(a.port);
    words += (dac_write ? "w" : "r") + std::to_string(a.value) + " ";
    i += 4;
  }
  return words;
}

std::string Entries(const char* kind, int first, int last) {
  std::string words;
  for (int i = first; i <= last; ++i) words += kind + std::to_string(i) + " ";
  return words;
}

std::string FadePass() {
  std::string words = "W ";
  for (int i = 0; i <= 255; ++i) words += "r" + std::to_string(i) + " w" + std::to_string(i) + " ";
  return words;
}

std::string Repeat(const std::string& words, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += words;
  return out;
}

class PortOrderTest : public test_support::PowerOnTest {
 protected:
  void SetUp() override {
    PowerOn();
    SetGraphicsMode();
    ports_.Clear();
  }

  std::string Run(void (*operation)()) {
    ports_.Clear();
    operation();
    return Words(ports_.accesses());
  }

  const std::vector<PortAccess>& trace() const { return ports_.accesses(); }

  test_support::PortRecorder ports_;
};

TEST_F(PortOrderTest, EachOperationMakesItsAccessesInOrder) {
  const struct {
    const char* name;
    void (*operation)();
    std::string words;
  } cases[] = {
      {"SaveStartPalette", SaveStartPalette, Entries("r", 0, 255)},
      {"RotatePalette", RotatePalette, "W " + Entries("w", 0, 255)},
      {"BlackOutPalette", BlackOutPalette, "W " + Entries("w", 0, 255)},
      {"RestoreStartPalette", RestoreStartPalette, "W " + Entries("w", 0, 254)},
      {"FadeIn", FadeIn, Repeat(FadePass(), 64)},
      {"FadeOut", FadeOut, Repeat(FadePass(), 64)},
      {"FillWithNoise", FillWithNoise, ""},
      {"DrawLineFan", DrawLineFan, Repeat("W " + Entries("w", 0, 255), 321)},
  };
  for (const auto& c : cases) {
    const std::string words = Run(c.operation);
    EXPECT_TRUE(words == c.words) << c.name << ": " << words.substr(0, 200);
  }
}

TEST_F(PortOrderTest, BlackOutWritesZerosAndTheFadeWritesWhatItRead) {
  BlackOutPalette();
  for (const PortAccess& a : trace()) {
    if (a.write && a.port == 0x3C9) ASSERT_EQ(a.value, 0);
  }
  // One entry of a fade-out pass: the written components are the read ones
  // less one, floored at 0.
  WriteDacEntry(9, 5, 0, 63);
  ports_.Clear();
  FadeOut();
  int passes = 0;
  for (size_t i = 0; i + 7 < trace().size(); ++i) {
    const PortAccess* a = &trace()[i];
    if (!(a[0].write && a[0].port == 0x3C7 && a[0].value == 9)) continue;
    ++passes;
    EXPECT_EQ(a[4].port, 0x3C8);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(a[5 + k].value, a[1 + k].value > 0 ? a[1 + k].value - 1 : 0);
  }
  EXPECT_EQ(passes, 64);
}

TEST_F(PortOrderTest, WaitRetraceLetsARetraceInProgressEndFirst) {
  pc::ClockWaitUntil(pc::ClockRetraceStart(5) + 10);  // inside retrace 5
  ports_.Clear();
  WaitRetrace();
  EXPECT_EQ(pc::ClockNow(), pc::ClockRetraceStart(6));
  // Reads: still in retrace (set), then clear until it is set again.
  ASSERT_GE(trace().size(), 3u);
  EXPECT_NE(trace().front().value & 0x08, 0);
  EXPECT_NE(trace().back().value & 0x08, 0);
  bool saw_clear = false;
  for (const PortAccess& a : trace()) saw_clear = saw_clear || !(a.value & 0x08);
  EXPECT_TRUE(saw_clear);
}

}  // namespace

// The line drawing of PALDEMO.COM's two paths, built for a 32-bit Linux
// host with the DOS build's own flags and freestanding as it is (no C
// library: the system calls are made here), against the same source built
// with SSE4.1's roundings, which are the host's floor, ceiling and
// truncation: RoundHalfUp for every one of the 2^32 inputs, and DrawLine for
// a line of every major length, 0 to 32768, in both axes, pixel for pixel.
//
//   rounding-check inputs|lines SLICE SLICES [plant]
//
// checks the inputs (or the lengths) of one slice of SLICES: a contiguous
// range of the inputs, every SLICES-th length. `plant` changes the colour of
// one pixel of the integer path's first line of 1000 pixels or more, which
// the check must report. Exit status: 0 equal, 1 a difference (the first is
// written), 2 bad arguments.
#include <stddef.h>
#include <stdint.h>

#include "draw/draw.h"
#include "platform/platform.h"

int16_t X87RoundHalfUp(int32_t value);
int16_t IntegerRoundHalfUp(int32_t value);
int16_t ReferenceRoundHalfUp(int32_t value);
void X87DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
void IntegerDrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
void ReferenceDrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);

extern "C" {
[[noreturn]] void CheckStart(uint32_t* stack);
void* memcpy(void* target, const void* source, size_t count);
void* memmove(void* target, const void* source, size_t count);
void* memset(void* target, int value, size_t count);
}

// The kernel enters with argc at the stack pointer and argv above it.
asm(R"(
        .text
        .globl  _start
_start:
        xorl    %ebp, %ebp
        movl    %esp, %eax
        andl    $-16, %esp
        subl    $12, %esp
        pushl   %eax
        call    CheckStart
)");

namespace {

constexpr int kWrite = 4;
constexpr int kExit = 1;

int32_t SystemCall(int number, int32_t a, int32_t b, int32_t c) {
  int32_t result = number;
  asm volatile("int $0x80" : "+a"(result) : "b"(a), "c"(b), "d"(c) : "memory");
  return result;
}

[[noreturn]] void Exit(int status) {
  SystemCall(kExit, status, 0, 0);
  __builtin_unreachable();
}

size_t Length(const char* text) {
  size_t n = 0;
  while (text[n] != '\0') ++n;
  return n;
}

void Write(const char* text) {
  SystemCall(kWrite, 1, static_cast<int32_t>(reinterpret_cast<uintptr_t>(text)), static_cast<int32_t>(Length(text)));
}

// In decimal by subtracting powers of ten: a 32-bit host's 64-bit division
// is a helper of libgcc, which the check does without.
void WriteNumber(int64_t value) {
  char digits[24];
  char* at = digits;
  uint64_t magnitude = static_cast<uint64_t>(value);
  if (value < 0) {
    *at++ = '-';
    magnitude = 0 - magnitude;
  }
  bool started = false;
  for (uint64_t power = 10000000000000000000u; power != 0; power = power == 1 ? 0 : power / 10) {
    char digit = '0';
    while (magnitude >= power) {
      magnitude -= power;
      ++digit;
    }
    if (digit != '0' || started || power == 1) {
      *at++ = digit;
      started = true;
    }
  }
  *at = '\0';
  Write(digits);
}

bool Equal(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

bool ParseNumber(const char* text, uint32_t& value) {
  value = 0;
  if (*text == '\0') return false;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9' || value > 100000) return false;
    value = value * 10 + static_cast<uint32_t>(*text - '0');
  }
  return true;
}

// What the recorder saw of one line: its pixels in order, as a count and an
// FNV-1a digest of each pixel's offset and colour.
struct Trace {
  uint32_t pixels;
  uint32_t digest;
};

Trace g_trace;
// The pixel of the line being drawn that gets another colour; 0 for none.
uint32_t g_plant_at;

void Record(uint16_t offset, uint8_t colour) {
  if (g_plant_at != 0 && g_trace.pixels == g_plant_at) colour ^= 1;
  const uint8_t bytes[] = {static_cast<uint8_t>(offset), static_cast<uint8_t>(offset >> 8), colour};
  for (uint8_t byte : bytes) g_trace.digest = (g_trace.digest ^ byte) * 16777619u;
  ++g_trace.pixels;
}

using DrawFunction = void (*)(int16_t, int16_t, int16_t, int16_t, uint8_t);

Trace Draw(DrawFunction draw, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  g_trace = {0, 2166136261u};
  draw(x1, y1, x2, y2, colour);
  return g_trace;
}

[[noreturn]] void Differs(const char* path, const char* what, int64_t input) {
  Write("rounding-check: the ");
  Write(path);
  Write(" path differs from the host's ");
  Write(what);
  WriteNumber(input);
  Write("\n");
  Exit(1);
}

void CheckInputs(uint32_t slice, uint32_t slices) {
  const uint32_t span = 0xFFFFFFFFu / slices;
  const uint64_t first = uint64_t{span} * slice;
  const uint64_t end = slice + 1 == slices ? uint64_t{1} << 32 : first + span;
  for (uint64_t n = first; n < end; ++n) {
    const int32_t value = static_cast<int32_t>(static_cast<uint32_t>(n));
    const int16_t expected = ReferenceRoundHalfUp(value);
    if (X87RoundHalfUp(value) != expected) Differs("x87", "RoundHalfUp at ", value);
    if (IntegerRoundHalfUp(value) != expected) Differs("integer", "RoundHalfUp at ", value);
  }
  WriteNumber(static_cast<int64_t>(end - first));
  Write(" inputs equal\n");
}

void CheckLines(uint32_t slice, uint32_t slices, bool plant) {
  // From the middle of the screen, the major length `m` along x or y, the
  // minor a ratio of it from 0 (a straight line) to 8/8 (a diagonal), the
  // directions turning with the length; coordinates wrap at 16 bits as
  // DrawLine's differences do.
  constexpr int32_t kX = 160;
  constexpr int32_t kY = 100;
  uint32_t lines = 0;
  bool planted = false;
  for (int32_t m = static_cast<int32_t>(slice); m <= 32768; m += static_cast<int32_t>(slices)) {
    const int32_t n = m * (m % 9) / 8;
    const int32_t major = (m & 1) ? -m : m;
    const int32_t minor = (m & 2) ? -n : n;
    const uint8_t colour = static_cast<uint8_t>(m % 199 + 1);
    for (int axis = 0; axis < 2; ++axis) {
      const int32_t dx = axis == 0 ? major : minor;
      const int32_t dy = axis == 0 ? minor : major;
      const int16_t x2 = static_cast<int16_t>(static_cast<uint16_t>(kX + dx));
      const int16_t y2 = static_cast<int16_t>(static_cast<uint16_t>(kY + dy));
      const Trace expected = Draw(ReferenceDrawLine, kX, kY, x2, y2, colour);
      const Trace x87 = Draw(X87DrawLine, kX, kY, x2, y2, colour);
      if (plant && !planted && m >= 1000) {
        g_plant_at = static_cast<uint32_t>(m / 2);
        planted = true;
      }
      const Trace integer = Draw(IntegerDrawLine, kX, kY, x2, y2, colour);
      g_plant_at = 0;
      const char* what = axis == 0 ? "line along x of major length " : "line along y of major length ";
      if (x87.pixels != expected.pixels || x87.digest != expected.digest) Differs("x87", what, m);
      if (integer.pixels != expected.pixels || integer.digest != expected.digest) Differs("integer", what, m);
      ++lines;
    }
  }
  WriteNumber(lines);
  Write(" lines equal\n");
}

}  // namespace

// The recorder in the place of the screen: PlotPixel's one-byte fills.
void FarFill(uint16_t, uint16_t offset, uint8_t value, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) Record(static_cast<uint16_t>(offset + i), value);
}

// What else vga.cpp reaches; the check draws only.
uint8_t PortIn(uint16_t) { return 0; }
void PortOut(uint16_t, uint8_t) {}
void VideoBiosCall(uint16_t) {}

void* memcpy(void* target, const void* source, size_t count) { return memmove(target, source, count); }

void* memmove(void* target, const void* source, size_t count) {
  uint8_t* to = static_cast<uint8_t*>(target);
  const uint8_t* from = static_cast<const uint8_t*>(source);
  if (to < from) {
    for (size_t i = 0; i < count; ++i) to[i] = from[i];
  } else {
    for (size_t i = count; i > 0; --i) to[i - 1] = from[i - 1];
  }
  return target;
}

void* memset(void* target, int value, size_t count) {
  uint8_t* to = static_cast<uint8_t*>(target);
  for (size_t i = 0; i < count; ++i) to[i] = static_cast<uint8_t>(value);
  return target;
}

void CheckStart(uint32_t* stack) {
  const uint32_t argc = stack[0];
  char** argv = reinterpret_cast<char**>(stack + 1);
  uint32_t slice = 0;
  uint32_t slices = 0;
  const bool plant = argc == 5 && Equal(argv[4], "plant");
  if ((argc != 4 && !plant) || !ParseNumber(argv[2], slice) || !ParseNumber(argv[3], slices) || slices == 0 ||
      slice >= slices) {
    Write("usage: rounding-check inputs|lines SLICE SLICES [plant]\n");
    Exit(2);
  }
  if (Equal(argv[1], "inputs")) {
    CheckInputs(slice, slices);
  } else if (Equal(argv[1], "lines")) {
    CheckLines(slice, slices, plant);
  } else {
    Write("rounding-check: check inputs or lines\n");
    Exit(2);
  }
  Exit(0);
}

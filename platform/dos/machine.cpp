// The machine-level calls on a real PC: port I/O with IN and OUT, the video
// BIOS through int 10h, and the byte fill through ES at any segment.
#include "platform/dos/dos.h"
#include "platform/platform.h"

uint8_t PortIn(uint16_t port) {
  uint8_t value;
  asm volatile("inb %w1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

void PortOut(uint16_t port, uint8_t value) { asm volatile("outb %0, %w1" : : "a"(value), "Nd"(port)); }

void VideoBiosCall(uint16_t ax) {
  // Some BIOSes change BP during int 10h; the others are named clobbered.
  asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
               : "+a"(ax)
               :
               : "ebx", "ecx", "edx", "esi", "edi", "cc", "memory");
}

void FarFill(uint16_t segment, uint16_t offset, uint8_t value, uint16_t count) {
  // The screen's pixels one at a time through ES, which holds the screen's
  // segment from the start-up on; anything else through ES loaded for the
  // fill. 16-bit DI and CX: the store wraps inside the segment as the offset
  // does.
  if (__builtin_constant_p(segment) && segment == dos::kScreenSegment && __builtin_constant_p(count) && count == 1) {
    asm volatile("movb %b1, %%es:(%w0)" : : "bSD"(offset), "q"(value) : "memory");
    return;
  }
  asm volatile("pushw %%es\n\tmovw %w3, %%es\n\trep stosb\n\tpopw %%es"
               : "+D"(offset), "+c"(count)
               : "a"(value), "r"(segment)
               : "cc", "memory");
}

// Given to the compiler before draw/line.cpp in the DOS builds of the line
// drawing. RoundHalfUp depends on its argument alone: said so, and kept out
// of line, it is a call the compiler makes once for a line where the
// drawing's loop asks for it at every pixel (inline, its x87 instructions or
// its calls to the integer roundings would stay in the loop).
//
// The integer path's DrawLine is built with the x87 path's flags, in the
// same link-time unit as the pixel store it inlines, and calls the
// RoundHalfUp built without the x87 (ROUNDING_BUILT_WITHOUT_X87): its own,
// built with the x87, is weak and gives way to that one at the link.
#pragma once

#include <stdint.h>

#ifdef ROUNDING_BUILT_WITHOUT_X87
__attribute__((const, noinline, weak)) int16_t RoundHalfUp(int32_t value);
#else
__attribute__((const, noinline)) int16_t RoundHalfUp(int32_t value);
#endif

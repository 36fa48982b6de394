// The demonstration, from the intro text to the last key.
#pragma once

#include <stdint.h>

// Runs the whole demonstration once and returns the code of the last key
// read (0 to 255), which becomes the program's exit status.
uint8_t DemoMain();

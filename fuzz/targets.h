// Fuzz targets for everything that reads outside input: the terminal key
// decoder, the key-script parser, the command-line parser and the parser of
// the terminal's answers (with the palette query built on it). Each checks
// its own invariants and aborts on a breach; the fuzzers and the regression
// tests share them.
#pragma once

#include <stddef.h>
#include <stdint.h>

void FuzzKeyDecoder(const uint8_t* data, size_t size);
void FuzzKeyScript(const uint8_t* data, size_t size);
void FuzzCommandLine(const uint8_t* data, size_t size);
void FuzzTerminalAnswers(const uint8_t* data, size_t size);

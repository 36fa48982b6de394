// Helpers for names and messages about outside input.
#pragma once

#include <stddef.h>

#include <string>
#include <string_view>

namespace common {

// `text` fit to quote in a one-line message: bytes outside printable ASCII
// as \xHH, cut short after `limit` characters.
std::string Printable(std::string_view text, size_t limit = 40);

// `c` with A-Z made a-z, every other byte as it is.
constexpr char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
std::string LowerAscii(std::string_view text);

// Whether `name` is longer than `suffix` and ends in it, A-Z as a-z.
bool EndsWithAnyCase(std::string_view name, std::string_view suffix);

}  // namespace common

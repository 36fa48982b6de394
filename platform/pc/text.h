// Text helpers for messages about outside input.
#pragma once

#include <stddef.h>

#include <string>
#include <string_view>

namespace pc {

// `text` fit to quote in a one-line message: bytes outside printable ASCII
// as \xHH, cut short after `limit` characters.
std::string Printable(std::string_view text, size_t limit = 40);

}  // namespace pc

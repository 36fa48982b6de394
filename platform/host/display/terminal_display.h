// The terminal display's one setting: how its cells get their colours.
#pragma once

#include <string>

namespace host {

// Before the display opens; `mode` is one --terminal-colours accepts.
// `auto` takes the terminal's own palette where the terminal answers for
// it, else 24-bit colour or the 256-colour cube as COLORTERM says;
// `palette`, `truecolor` and `256` take that mode whatever the terminal.
void TerminalDisplayChooseColours(const std::string& mode);

}  // namespace host

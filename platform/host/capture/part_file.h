// Files written beside their name as NAME.part and renamed into place when
// complete, so that a file appears whole or not at all.
#pragma once

#include <stdio.h>

#include <string>

namespace host {

// Where `path` is written until it is complete.
std::string PartPath(const std::string& path);

// Flushes and closes `file`, the part of `path`, and renames it into place;
// false with the system's reason in `why`, the part left for the caller.
bool PartFileClose(FILE* file, const std::string& path, std::string& why);

// Writes `bytes` as the whole of `path` through its part; false with `error`
// naming the file and the reason, and no part left.
bool PartFileWrite(const std::string& path, const std::string& bytes, std::string& error);

}  // namespace host

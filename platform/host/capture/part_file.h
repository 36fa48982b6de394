// Files written beside their name and renamed into place when complete, so
// that a file appears whole or not at all. The part is always a file this
// program has just created: never one that was there, never through a
// symbolic link, so that a file that is not ours is never written or
// removed.
#pragma once

#include <stdio.h>

#include <string>

namespace host {

struct PartFile {
  FILE* file = nullptr;
  std::string path;  // where the file goes
  std::string part;  // where it is written until then
};

// Creates the part of `path` in the same folder: NAME.part or, where that
// name is taken (by a file, a folder or a link), NAME.1.part, NAME.2.part
// ..., NAME cut short where the name would be too long for the folder.
// False with the system's reason in `why`.
bool PartFileOpen(const std::string& path, PartFile& part, std::string& why);

// Flushes and closes the file and renames the part over `path` (a link
// there is replaced, not followed); false with the system's reason in
// `why`, the part left for PartFileDiscard.
bool PartFileClose(PartFile& part, std::string& why);

// Closes the file if it is open and removes the part.
void PartFileDiscard(PartFile& part);

// Writes `bytes` as the whole of `path` through its part; false with `error`
// naming the file and the reason, and no part left.
bool PartFileWrite(const std::string& path, const std::string& bytes, std::string& error);

}  // namespace host

// How the host program ends: the exit statuses beside the key codes, and the
// one way out that gives back everything the program took.
#pragma once

namespace host {

constexpr int kExitUsage = 64;        // a bad option or key script
constexpr int kExitNoMoreKeys = 66;   // the keys ran out before the demonstration did
constexpr int kExitIoError = 74;      // a file or standard output could not be written
constexpr int kExitBreak = 130;       // the break key, found by the key-waiting test

// Runs `cleanup` on the way out, the last registered first.
void HostAtExit(void (*cleanup)());

// Ends the program: runs the clean-ups, writes what standard output still
// holds, prints "palette-demo: MESSAGE" on standard error unless `message` is
// null, and exits with `status`.
[[noreturn]] void HostExit(int status, const char* message = nullptr);

}  // namespace host

// The keyboard buffer and its sources.
#include "platform/host/keyboard.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <deque>

#include "platform/host/clock.h"
#include "platform/host/session.h"

namespace host {

namespace {

// How long an ESC waits for the rest of an escape sequence.
constexpr int kEscapeWaitMs = 50;

enum class Source { kNothing, kScript, kTerminal, kStream };

struct BufferedCode {
  uint8_t code;
  bool scan;  // the second half of a key without a character code
};

struct Keyboard {
  Source source = Source::kNothing;
  int fd = -1;
  bool ended = false;  // the source can deliver nothing more
  std::vector<ScriptKey> script;
  size_t next_script = 0;
  KeyDecoder decoder;
  std::deque<BufferedCode> buffer;
  void (*idle_hook)() = nullptr;
  int idle_period_ms = -1;
  bool display_keys = false;  // a display pushes keys of its own
  uint64_t arrivals = 0;      // keys come so far, Pause and swallowed ones too
  int64_t pause_frame = 0;    // where the clock stopped
  int64_t pause_ns = 0;       // and when
};

Keyboard g_keyboard;

void Append(const DosKey& key) {
  Keyboard& k = g_keyboard;
  ++k.arrivals;
  if (IsPauseKey(key)) {
    if (!ClockPaused()) {
      // Paused first: this may run in a frame-end hook, where bringing the
      // clock up to date would end frames inside it.
      ClockPause();
      k.pause_frame = ClockFrame();
      k.pause_ns = HostNanosNow();
    }
    return;
  }
  if (ClockPaused()) {
    ClockResume();
    return;
  }
  for (int i = 0; i < key.count; ++i) k.buffer.push_back({key.codes[i], i == 1});
}

void TakeNextScriptKey() {
  Keyboard& k = g_keyboard;
  Append(k.script[k.next_script++].key);
  if (k.next_script == k.script.size()) k.ended = true;
}

// Moves the scripted keys pressed up to `frame` into the buffer. While the
// clock is paused the next key is left to WaitOutPause.
void TakeScriptKeysUpTo(int64_t frame) {
  Keyboard& k = g_keyboard;
  if (k.source != Source::kScript || ClockPaused()) return;
  while (k.next_script < k.script.size() && k.script[k.next_script].frame <= frame && !ClockPaused()) {
    TakeNextScriptKey();
  }
}

void TakeScriptKeys() { TakeScriptKeysUpTo(ClockFrame()); }

// A key pressed at frame F enters the buffer as retrace F begins, which is as
// frame F - 1 ends; so a scripted Pause stops the clock at its frame.
void ScriptFrameEnded(int64_t frame) { TakeScriptKeysUpTo(frame + 1); }

// Waits up to `timeout_ms` (-1: for ever) for `fd` to be readable, running
// the idle hook meanwhile. True when it is.
bool WaitReadable(int fd, int timeout_ms) {
  Keyboard& k = g_keyboard;
  const uint64_t arrivals = k.arrivals;
  const int64_t until = timeout_ms < 0 ? -1 : HostNanosNow() + int64_t{timeout_ms} * 1000000;
  for (;;) {
    int wait_ms = timeout_ms < 0 ? -1 : static_cast<int>((until - HostNanosNow() + 999999) / 1000000);
    if (timeout_ms >= 0 && wait_ms <= 0) wait_ms = 0;
    if (k.idle_hook && (wait_ms < 0 || wait_ms > k.idle_period_ms)) wait_ms = k.idle_period_ms;
    pollfd p[2] = {{HostSignalFd(), POLLIN, 0}, {fd, POLLIN, 0}};
    const int ready = poll(p, fd >= 0 ? 2 : 1, wait_ms);
    HostCheckSignals();
    if (ready > 0 && p[1].revents) return true;
    if (ready < 0 && errno != EINTR) return true;  // let read() report it
    if (k.idle_hook) k.idle_hook();
    if (k.arrivals != arrivals) return false;  // a display pushed a key
    if (timeout_ms >= 0 && HostNanosNow() >= until) return false;
  }
}

// Reads one byte; false at the end of input.
bool ReadByte(int fd, uint8_t& byte) {
  for (;;) {
    const ssize_t n = read(fd, &byte, 1);
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) {
      HostCheckSignals();
      continue;
    }
    if (n < 0 && errno == EAGAIN) {
      WaitReadable(fd, -1);
      continue;
    }
    return false;
  }
}

// Reads from the terminal or the stream until at least one key has come
// or, when `block` is false, until nothing more is ready now.
void Fill(bool block) {
  Keyboard& k = g_keyboard;
  const uint64_t arrivals = k.arrivals;
  while (k.arrivals == arrivals && !k.ended) {
    if (!WaitReadable(k.fd, block ? -1 : 0)) return;
    if (k.arrivals != arrivals) return;
    uint8_t byte;
    if (!ReadByte(k.fd, byte)) {
      k.ended = true;
      DosKey keys[KeyDecoder::kMaxOut];
      const int count = k.decoder.Timeout(keys);
      for (int i = 0; i < count; ++i) Append(keys[i]);
      return;
    }
    if (k.source == Source::kStream) {
      Append(CharKey(byte));
      return;
    }
    DosKey keys[KeyDecoder::kMaxOut];
    int count = k.decoder.Feed(byte, keys);
    while (count == 0 && k.decoder.Pending()) {
      if (!WaitReadable(k.fd, kEscapeWaitMs)) {
        count = k.decoder.Timeout(keys);
        break;
      }
      if (!ReadByte(k.fd, byte)) {
        k.ended = true;
        count = k.decoder.Timeout(keys);
        break;
      }
      count = k.decoder.Feed(byte, keys);
    }
    for (int i = 0; i < count; ++i) Append(keys[i]);
  }
}

// Whether a key can still come from a display when the source has ended.
bool DisplayCanGiveKeys() {
  const Keyboard& k = g_keyboard;
  return k.display_keys && k.idle_hook && k.source != Source::kScript;
}

// The clock's paused wait: blocks until the key that ends the pause has come,
// or returns when none can come.
void WaitOutPause() {
  Keyboard& k = g_keyboard;
  while (ClockPaused()) {
    if (k.source == Source::kScript) {
      if (k.next_script >= k.script.size()) return;
      if (!ClockIsMax()) {
        const int64_t frames = k.script[k.next_script].frame - k.pause_frame;
        const int64_t until_ns = k.pause_ns + frames * (HostNanosAtDot(kDotsPerFrame) - HostNanosAtDot(0));
        while (HostNanosNow() < until_ns) {
          WaitReadable(-1, static_cast<int>((until_ns - HostNanosNow() + 999999) / 1000000));
        }
      }
      TakeNextScriptKey();
    } else if (k.source != Source::kNothing && !k.ended) {
      Fill(true);
    } else if (DisplayCanGiveKeys()) {
      WaitReadable(-1, -1);
    } else {
      return;
    }
  }
}

void Reset(Source source, int fd) {
  const bool display_keys = g_keyboard.display_keys;
  void (*idle_hook)() = g_keyboard.idle_hook;
  const int idle_period_ms = g_keyboard.idle_period_ms;
  g_keyboard = Keyboard();
  g_keyboard.source = source;
  g_keyboard.fd = fd;
  g_keyboard.display_keys = display_keys;
  g_keyboard.idle_hook = idle_hook;
  g_keyboard.idle_period_ms = idle_period_ms;
  ClockSetPausedWait(WaitOutPause);
}

}  // namespace

void KeyboardUseScript(std::vector<ScriptKey> keys) {
  Reset(Source::kScript, -1);
  g_keyboard.script = std::move(keys);
  g_keyboard.ended = g_keyboard.script.empty();
  ClockAddFrameEndHook(ScriptFrameEnded);
  TakeScriptKeys();
}

void KeyboardUseTerminal(int fd) { Reset(Source::kTerminal, fd); }

void KeyboardUseStream(int fd) { Reset(Source::kStream, fd); }

void KeyboardPush(DosKey key) {
  if (g_keyboard.source != Source::kScript) Append(key);
}

void KeyboardSetDisplayKeys(bool on) { g_keyboard.display_keys = on; }

void KeyboardSetIdleHook(void (*hook)(), int period_ms) {
  g_keyboard.idle_hook = hook;
  g_keyboard.idle_period_ms = period_ms;
}

bool KeyboardWaiting(bool& is_break) {
  Keyboard& k = g_keyboard;
  if (k.source == Source::kScript) {
    TakeScriptKeys();
  } else if (k.source != Source::kNothing) {
    Fill(false);
  }
  // Filling from the terminal or a stream has run the idle hook already.
  const bool filled = k.source == Source::kTerminal || k.source == Source::kStream;
  if (k.buffer.empty() && k.idle_hook && (!filled || k.ended)) k.idle_hook();
  if (k.buffer.empty()) return false;
  is_break = k.buffer.front().code == 3 && !k.buffer.front().scan;
  return true;
}

uint8_t KeyboardRead() {
  Keyboard& k = g_keyboard;
  while (k.buffer.empty()) {
    if (k.source == Source::kScript) {
      TakeScriptKeys();
      if (!k.buffer.empty()) break;
      if (k.next_script >= k.script.size()) HostExit(kExitNoMoreKeys, "the key script is used up");
      ClockWaitUntil(RetraceStart(k.script[k.next_script].frame));
    } else if (k.source == Source::kNothing) {
      if (!DisplayCanGiveKeys()) HostExit(kExitNoMoreKeys, "no keyboard to read keys from");
      WaitReadable(-1, -1);
    } else if (!k.ended) {
      Fill(true);
    } else {
      if (!DisplayCanGiveKeys()) HostExit(kExitNoMoreKeys, "the input ended before the demonstration did");
      WaitReadable(-1, -1);
    }
  }
  ClockNow();
  const uint8_t code = k.buffer.front().code;
  k.buffer.pop_front();
  return code;
}

bool KeyboardExhausted() {
  return g_keyboard.buffer.empty() && g_keyboard.ended && !DisplayCanGiveKeys() && !ClockPaused();
}

}  // namespace host

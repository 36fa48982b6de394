// The keyboard buffer, the key script and the Pause key.
#include "platform/pc/keyboard.h"

#include <deque>

#include "platform/pc/clock.h"
#include "platform/pc/machine.h"

namespace pc {

namespace {

enum class Source { kNothing, kScript, kInput };

struct BufferedCode {
  uint8_t code;
  bool scan;  // the second half of a key without a character code
};

// One run of the keyboard, from KeyboardUse*.
struct KeyboardRun {
  Source source = Source::kNothing;
  bool ended = false;  // the source can deliver nothing more
  std::vector<ScriptKey> script;
  size_t next_script = 0;
  std::deque<BufferedCode> buffer;
  uint64_t arrivals = 0;    // keys come so far, Pause and swallowed ones too
  uint64_t reads = 0;       // codes taken by KeyboardRead
  int64_t pause_frame = 0;  // where the clock stopped
  int64_t pause_ns = 0;     // and when
};

KeyboardFront g_front = {};
KeyboardRun g_keyboard;

void Append(const DosKey& key) {
  KeyboardRun& k = g_keyboard;
  ++k.arrivals;
  if (IsPauseKey(key)) {
    if (!ClockPaused()) {
      // Paused first: this may run in a frame-end hook, where bringing the
      // clock up to date would end frames inside it.
      ClockPause();
      k.pause_frame = ClockFrame();
      k.pause_ns = ClockHostNanosNow();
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
  KeyboardRun& k = g_keyboard;
  Append(k.script[k.next_script++].key);
  if (k.next_script == k.script.size()) k.ended = true;
}

// Moves the scripted keys pressed up to `frame` into the buffer. While the
// clock is paused the next key is left to WaitForResumingKey.
void TakeScriptKeysUpTo(int64_t frame) {
  KeyboardRun& k = g_keyboard;
  if (k.source != Source::kScript || ClockPaused()) return;
  while (k.next_script < k.script.size() && k.script[k.next_script].frame <= frame && !ClockPaused()) {
    TakeNextScriptKey();
  }
}

void TakeScriptKeys() { TakeScriptKeysUpTo(ClockFrame()); }

// A key pressed at frame F enters the buffer as retrace F begins, which is as
// frame F - 1 ends; so a scripted Pause stops the clock at its frame.
void ScriptFrameEnded(int64_t frame) { TakeScriptKeysUpTo(frame + 1); }

void Fill(bool block) {
  if (g_front.take_input)
    g_front.take_input(block);
  else
    KeyboardEndInput();
}

// With no front to wait on, only a timed wait can end: it sleeps.
void Wait(int timeout_ms) {
  if (g_front.wait) {
    g_front.wait(timeout_ms);
  } else if (timeout_ms >= 0) {
    ClockHostSleepUntil(ClockHostNanosNow() + int64_t{timeout_ms} * 1000000);
  }
}

// Whether a key can still come from a display when the source has ended.
bool DisplayCanGiveKeys() {
  return g_keyboard.source != Source::kScript && g_front.display_keys && g_front.display_keys();
}

// The clock's paused wait: blocks until the key that ends the pause has come,
// or returns when none can come.
void WaitForResumingKey() {
  KeyboardRun& k = g_keyboard;
  while (ClockPaused()) {
    if (k.source == Source::kScript) {
      if (k.next_script >= k.script.size()) return;
      if (!ClockIsMax()) {
        const int64_t frames = k.script[k.next_script].frame - k.pause_frame;
        const int64_t until_ns = k.pause_ns + frames * (ClockHostNanosAtDot(kDotsPerFrame) - ClockHostNanosAtDot(0));
        while (ClockHostNanosNow() < until_ns) {
          Wait(static_cast<int>((until_ns - ClockHostNanosNow() + 999999) / 1000000));
        }
      }
      TakeNextScriptKey();
    } else if (k.source == Source::kInput && !k.ended) {
      Fill(true);
    } else if (DisplayCanGiveKeys()) {
      Wait(-1);
    } else {
      return;
    }
  }
}

void Start(Source source) {
  g_keyboard = KeyboardRun();
  g_keyboard.source = source;
  ClockSetPausedWait(WaitForResumingKey);
}

}  // namespace

void KeyboardSetFront(const KeyboardFront& front) { g_front = front; }

void KeyboardUseScript(std::vector<ScriptKey> keys) {
  Start(Source::kScript);
  g_keyboard.script = std::move(keys);
  g_keyboard.ended = g_keyboard.script.empty();
  ClockAddFrameEndHook(ScriptFrameEnded);
  TakeScriptKeys();
}

void KeyboardUseInput() { Start(Source::kInput); }

void KeyboardPush(DosKey key) {
  if (g_keyboard.source != Source::kScript) Append(key);
}

void KeyboardEndInput() { g_keyboard.ended = true; }

uint64_t KeyboardArrivals() { return g_keyboard.arrivals; }

uint64_t KeyboardReads() { return g_keyboard.reads; }

bool KeyboardWaiting(bool& is_break) {
  KeyboardRun& k = g_keyboard;
  if (k.source == Source::kScript) {
    TakeScriptKeys();
  } else if (k.source == Source::kInput && !k.ended && k.buffer.empty()) {
    Fill(false);
  }
  // Filling from the input has handled the display's events already.
  const bool filled = k.source == Source::kInput;
  if (k.buffer.empty() && g_front.pump && (!filled || k.ended)) g_front.pump();
  if (k.buffer.empty()) return false;
  is_break = k.buffer.front().code == 3 && !k.buffer.front().scan;
  return true;
}

uint8_t KeyboardRead() {
  KeyboardRun& k = g_keyboard;
  while (k.buffer.empty()) {
    if (k.source == Source::kScript) {
      TakeScriptKeys();
      if (!k.buffer.empty()) break;
      if (k.next_script >= k.script.size()) MachineEnd(kEndNoMoreKeys, "the key script is used up");
      ClockWaitUntil(ClockRetraceStart(k.script[k.next_script].frame));
    } else if (k.source == Source::kNothing) {
      if (!DisplayCanGiveKeys()) MachineEnd(kEndNoMoreKeys, "no keyboard to read keys from");
      Wait(-1);
    } else if (!k.ended) {
      Fill(true);
    } else {
      if (!DisplayCanGiveKeys()) MachineEnd(kEndNoMoreKeys, "the input ended before the demonstration did");
      Wait(-1);
    }
  }
  ClockNow();
  const uint8_t code = k.buffer.front().code;
  k.buffer.pop_front();
  ++k.reads;
  return code;
}

bool KeyboardExhausted() {
  return g_keyboard.buffer.empty() && g_keyboard.ended && !DisplayCanGiveKeys() && !ClockPaused();
}

}  // namespace pc

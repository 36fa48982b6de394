// The keyboard buffer, the key script, the run's keys and the Pause key.
#include "platform/pc/keyboard.h"

#include <deque>

#include "platform/pc/activity.h"
#include "platform/pc/clock.h"
#include "platform/pc/machine.h"

namespace pc {

namespace {

enum class Source { kNothing, kScript, kInput, kReplay };

struct BufferedCode {
  uint8_t code;
  bool scan;   // the second half of a key without a character code
  bool typed;  // from the front, not from a script
};

// One run of the keyboard, from KeyboardUse*.
struct KeyboardRun {
  Source source = Source::kNothing;
  bool ended = false;  // a script: used up; the front's input: it can deliver nothing more
  std::vector<ScriptKey> script;
  size_t next_script = 0;
  bool input_after = false;  // a replay: the front's input is read once its keys are used up
  std::deque<BufferedCode> buffer;
  uint64_t arrivals = 0;    // keys come so far, Pause, swallowed and host keys too
  uint64_t host_keys = 0;   // the host's own keys (stepping) come so far
  uint64_t reads = 0;       // codes taken by KeyboardRead
  int64_t pause_frame = 0;  // where the clock stopped
  int64_t pause_ns = 0;     // and when
  bool host_paused = false;  // by the front's Pause, which only the front's next key ends
  std::vector<ScriptKey> run_keys;
};

KeyboardFront g_front = {};
KeyboardRun g_keyboard;
bool g_unseen = false;

bool ScriptDone() { return g_keyboard.next_script >= g_keyboard.script.size(); }

bool HasScript() { return g_keyboard.source == Source::kScript || g_keyboard.source == Source::kReplay; }

// Whether the front's input is where the next keys come from.
bool InputLive() {
  const KeyboardRun& k = g_keyboard;
  return k.source == Source::kInput || (k.source == Source::kReplay && k.input_after && ScriptDone() && !g_unseen);
}

// A key from the front while a replay still has keys to come: the run goes
// on live from here, its recorded future dropped.
void TakeOver() {
  KeyboardRun& k = g_keyboard;
  k.script.resize(k.next_script);
  k.run_keys.resize(k.next_script);
  ActivityForgetFrom(ClockFrameAsItStands());
}

void Append(const DosKey& key, bool typed) {
  KeyboardRun& k = g_keyboard;
  ++k.arrivals;
  if (IsPauseKey(key)) {
    if (!ClockPaused()) {
      // Paused first: this may run in a frame-end hook, where bringing the
      // clock up to date would end frames inside it.
      ClockPause();
      k.pause_frame = ClockFrame();
      k.pause_ns = ClockHostNanosNow();
      k.host_paused = typed;
    }
    return;
  }
  if (ClockPaused()) {
    k.host_paused = false;
    ClockResume();
    return;
  }
  if (typed && k.source == Source::kReplay && !ScriptDone()) TakeOver();
  for (int i = 0; i < key.count; ++i) k.buffer.push_back({key.codes[i], i == 1, typed});
}

void TakeNextScriptKey() {
  KeyboardRun& k = g_keyboard;
  Append(k.script[k.next_script++].key, false);
  if (k.source == Source::kScript && ScriptDone()) k.ended = true;
}

// Moves the scripted keys pressed up to `frame` into the buffer. While the
// clock is paused the next key is left to WaitForResumingKey.
void TakeScriptKeysUpTo(int64_t frame) {
  KeyboardRun& k = g_keyboard;
  if (!HasScript() || ClockPaused()) return;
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
  return g_keyboard.source != Source::kScript && !g_unseen && g_front.display_keys && g_front.display_keys();
}

// The clock's paused wait: blocks until the key that ends the pause has come
// or a host key (KeyboardNoteHostKey), or returns when none can come.
void WaitForResumingKey() {
  KeyboardRun& k = g_keyboard;
  const uint64_t host_keys = k.host_keys;
  // The display's events waiting already (a step key after another) first.
  if (g_front.pump && !g_unseen && ClockPaused()) g_front.pump();
  while (ClockPaused() && k.host_keys == host_keys) {
    const bool input = k.source == Source::kInput || (k.source == Source::kReplay && k.input_after);
    if (k.source == Source::kScript && k.host_paused) {
      // The window's Pause in a scripted run: its next key ends it.
      if (!g_front.display_keys || !g_front.display_keys()) return;
      Wait(-1);
    } else if (k.source == Source::kScript) {
      if (k.next_script >= k.script.size()) return;
      if (!ClockIsMax()) {
        const int64_t frames = k.script[k.next_script].frame - k.pause_frame;
        const int64_t until_ns = k.pause_ns + frames * (ClockHostNanosAtDot(kDotsPerFrame) - ClockHostNanosAtDot(0));
        while (ClockHostNanosNow() < until_ns) {
          Wait(static_cast<int>((until_ns - ClockHostNanosNow() + 999999) / 1000000));
        }
      }
      TakeNextScriptKey();
    } else if (input && !k.ended) {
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

// The keys of a script that reach the program: a Pause and the key that
// ends it are the host's.
std::vector<ScriptKey> KeysOfTheRun(const std::vector<ScriptKey>& script) {
  std::vector<ScriptKey> keys;
  bool paused = false;
  for (const ScriptKey& key : script) {
    if (IsPauseKey(key.key)) {
      paused = true;
    } else if (paused) {
      paused = false;
    } else {
      keys.push_back(key);
    }
  }
  return keys;
}

}  // namespace

void KeyboardSetFront(const KeyboardFront& front) { g_front = front; }

void KeyboardUseScript(std::vector<ScriptKey> keys) {
  Start(Source::kScript);
  g_keyboard.script = std::move(keys);
  g_keyboard.run_keys = KeysOfTheRun(g_keyboard.script);
  g_keyboard.ended = g_keyboard.script.empty();
  ClockAddFrameEndHook(ScriptFrameEnded, true);
  TakeScriptKeys();
}

void KeyboardUseInput() { Start(Source::kInput); }

void KeyboardUseReplay(std::vector<ScriptKey> keys, bool input_after) {
  Start(Source::kReplay);
  g_keyboard.script = KeysOfTheRun(keys);
  g_keyboard.run_keys = g_keyboard.script;
  g_keyboard.input_after = input_after;
  ClockAddFrameEndHook(ScriptFrameEnded, true);
  TakeScriptKeys();
}

void KeyboardSetUnseen(bool unseen) { g_unseen = unseen; }

const std::vector<ScriptKey>& KeyboardRunKeys() { return g_keyboard.run_keys; }

bool KeyboardReadsInput() {
  return g_keyboard.source == Source::kInput || (g_keyboard.source == Source::kReplay && g_keyboard.input_after);
}

void KeyboardPush(DosKey key) {
  // A script takes no key from the front but its Pause and the key that ends it.
  const KeyboardRun& k = g_keyboard;
  if (k.source != Source::kScript || IsPauseKey(key) || (ClockPaused() && k.host_paused)) Append(key, true);
}

void KeyboardNoteHostKey() {
  ++g_keyboard.arrivals;
  ++g_keyboard.host_keys;
}

void KeyboardWaitWhilePaused() { WaitForResumingKey(); }

void KeyboardEndInput() { g_keyboard.ended = true; }

uint64_t KeyboardArrivals() { return g_keyboard.arrivals; }

uint64_t KeyboardReads() { return g_keyboard.reads; }

bool KeyboardWaiting(bool& is_break) {
  KeyboardRun& k = g_keyboard;
  if (HasScript()) TakeScriptKeys();
  if (InputLive() && !k.ended && k.buffer.empty()) Fill(false);
  // Filling from the input has handled the display's events already.
  const bool filled = InputLive();
  if (k.buffer.empty() && g_front.pump && !g_unseen && (!filled || k.ended)) g_front.pump();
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
    } else if (k.source == Source::kReplay && (!ScriptDone() || g_unseen)) {
      // Frame by frame, so that a key from the front is seen in the frame it
      // comes; unseen, the run waits for the frame it is taken to.
      TakeScriptKeys();
      if (!k.buffer.empty()) break;
      ClockWaitUntil(ClockRetraceStart(ClockFrame() + 1));
    } else if (k.source == Source::kReplay && !k.input_after) {
      if (!DisplayCanGiveKeys()) MachineEnd(kEndNoMoreKeys, "the key script is used up");
      Wait(-1);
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
  const BufferedCode first = k.buffer.front();
  k.buffer.pop_front();
  ++k.reads;
  // A key from the front belongs to the run at the frame it is taken in: a
  // replay that presses it there gives the program the same key at the same
  // point of its waits.
  if (first.typed && !first.scan) {
    const bool pair = first.code == 0 && !k.buffer.empty() && k.buffer.front().scan;
    k.run_keys.push_back({pair ? ScanKey(k.buffer.front().code) : CharKey(first.code), ClockFrame()});
  }
  return first.code;
}

bool KeyboardExhausted() {
  const KeyboardRun& k = g_keyboard;
  if (g_unseen) return false;
  if (k.source == Source::kReplay && (!ScriptDone() || (k.input_after && !k.ended))) return false;
  return k.buffer.empty() && (k.ended || k.source == Source::kReplay) && !DisplayCanGiveKeys() && !ClockPaused();
}

}  // namespace pc

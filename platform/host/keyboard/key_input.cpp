// The terminal and stream key sources, and the host's waits for keys.
#include "platform/host/keyboard/key_input.h"

#include <errno.h>
#include <poll.h>
#include <string.h>
#include <unistd.h>

#include "platform/host/process/exit.h"
#include "platform/host/terminal/key_decoder.h"
#include "platform/pc/clock.h"
#include "platform/pc/keyboard.h"

namespace host {

namespace {

using pc::DosKey;

// How long an ESC waits for the rest of an escape sequence.
constexpr int kEscapeWaitMs = 50;

enum class Kind { kNone, kTerminal, kStream };

struct KeyInput {
  Kind kind = Kind::kNone;
  int fd = -1;
  KeyDecoder decoder;
  std::string unread;        // read by someone else, to be read first
  size_t unread_at = 0;      // how far it has been read
  bool last_unread = false;  // the byte just read was the last of them
  void (*idle_hook)() = nullptr;
  int idle_period_ms = -1;
  int wake_fd = -1;           // the display's events: readable, the idle hook runs
  bool display_keys = false;  // a display pushes keys of its own
  void (*answer_hook)(const std::string& answer) = nullptr;
};

KeyInput g_input;

void Push(const DosKey* keys, int count) {
  for (int i = 0; i < count; ++i) pc::KeyboardPush(keys[i]);
}

// Waits up to `timeout_ms` (-1: for ever) for `fd` to be readable, running
// the idle hook meanwhile. True when it is.
bool WaitReadable(int fd, int timeout_ms) {
  const KeyInput& in = g_input;
  if (fd >= 0 && fd == in.fd && in.unread_at < in.unread.size()) return true;
  const uint64_t arrivals = pc::KeyboardArrivals();
  const int64_t until = timeout_ms < 0 ? -1 : pc::ClockHostNanosNow() + int64_t{timeout_ms} * 1000000;
  for (;;) {
    int wait_ms = timeout_ms < 0 ? -1 : static_cast<int>((until - pc::ClockHostNanosNow() + 999999) / 1000000);
    if (timeout_ms >= 0 && wait_ms <= 0) wait_ms = 0;
    if (in.idle_hook && (wait_ms < 0 || wait_ms > in.idle_period_ms)) wait_ms = in.idle_period_ms;
    pollfd p[3] = {{HostSignalFd(), POLLIN, 0}, {fd, POLLIN, 0}, {in.idle_hook ? in.wake_fd : -1, POLLIN, 0}};
    const int ready = poll(p, 3, wait_ms);
    HostCheckSignals();
    if (ready > 0 && p[1].revents) return true;
    if (ready < 0 && errno != EINTR) return true;  // let read() report it
    if (in.idle_hook) in.idle_hook();
    if (pc::KeyboardArrivals() != arrivals) return false;  // a display pushed a key
    if (timeout_ms >= 0 && pc::ClockHostNanosNow() >= until) return false;
  }
}

// Reads one byte; false at the end of input.
bool ReadByte(int fd, uint8_t& byte) {
  KeyInput& in = g_input;
  in.last_unread = false;
  if (fd == in.fd && in.unread_at < in.unread.size()) {
    byte = static_cast<uint8_t>(in.unread[in.unread_at++]);
    in.last_unread = in.unread_at == in.unread.size();
    if (in.last_unread) {
      in.unread.clear();
      in.unread_at = 0;
    }
    return true;
  }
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
    // A terminal in raw mode ends only when it hangs up (Ctrl+D is a key
    // there): the pane killed, the connection closed.
    if (in.kind == Kind::kTerminal && fd == in.fd && (n == 0 || errno == EIO)) HostHangUp();
    // Not an end but a fault (a folder, a device gone): said as it is,
    // unless the window still gives keys.
    if (n < 0 && !(in.display_keys && in.idle_hook)) {
      const std::string message = std::string("cannot read the keys from standard input: ") + strerror(errno);
      HostExit(kExitNoMoreKeys, message.c_str());
    }
    return false;
  }
}

void EndOfInput() {
  DosKey keys[KeyDecoder::kMaxOut];
  Push(keys, g_input.decoder.Timeout(keys));
  pc::KeyboardEndInput();
}

// Feeds `byte` to the decoder; an answer it completes goes to the hook.
int Decode(uint8_t byte, DosKey* keys) {
  KeyInput& in = g_input;
  const int count = in.decoder.Feed(byte, keys);
  std::string answer;
  if (in.decoder.TakeAnswer(answer) && in.answer_hook) in.answer_hook(answer);
  return count;
}

// One byte from the terminal, and the rest of the escape sequence it begins.
void DecodeFrom(uint8_t byte) {
  KeyInput& in = g_input;
  DosKey keys[KeyDecoder::kMaxOut];
  int count = Decode(byte, keys);
  while (count == 0 && in.decoder.Pending()) {
    // The bytes someone else read end where their wait for the terminal
    // ended: a sequence they leave begun is cut there, not continued by
    // the keys typed since.
    if (in.last_unread) {
      in.last_unread = false;
      count = in.decoder.Timeout(keys);
      break;
    }
    if (!WaitReadable(in.fd, kEscapeWaitMs)) {
      count = in.decoder.Timeout(keys);
      break;
    }
    if (!ReadByte(in.fd, byte)) {
      Push(keys, in.decoder.Timeout(keys));
      pc::KeyboardEndInput();
      return;
    }
    count = Decode(byte, keys);
  }
  Push(keys, count);
}

// Reads until at least one key has come or, when `block` is false, until
// nothing more is ready now.
void TakeInput(bool block) {
  KeyInput& in = g_input;
  const uint64_t arrivals = pc::KeyboardArrivals();
  while (pc::KeyboardArrivals() == arrivals) {
    if (in.kind == Kind::kNone) {
      pc::KeyboardEndInput();
      return;
    }
    if (!WaitReadable(in.fd, block ? -1 : 0)) return;
    if (pc::KeyboardArrivals() != arrivals) return;
    uint8_t byte;
    if (!ReadByte(in.fd, byte)) {
      EndOfInput();
      return;
    }
    if (in.kind == Kind::kStream) {
      pc::KeyboardPush(pc::CharKey(byte));
      return;
    }
    DecodeFrom(byte);
  }
}

void Wait(int timeout_ms) { WaitReadable(-1, timeout_ms); }

void Pump() {
  if (g_input.idle_hook) g_input.idle_hook();
}

bool DisplayKeys() { return g_input.display_keys && g_input.idle_hook; }

void Use(Kind kind, int fd) {
  g_input.kind = kind;
  g_input.fd = fd;
  g_input.decoder = KeyDecoder();
  g_input.unread.clear();
  g_input.unread_at = 0;
  pc::KeyboardUseInput();
}

}  // namespace

void KeyInputStart() { pc::KeyboardSetFront({TakeInput, Wait, Pump, DisplayKeys}); }

void KeyInputUseTerminal(int fd) { Use(Kind::kTerminal, fd); }

void KeyInputUseStream(int fd) { Use(Kind::kStream, fd); }

int KeyInputTerminalFd() { return g_input.kind == Kind::kTerminal ? g_input.fd : -1; }

void KeyInputUnread(const std::string& bytes) {
  KeyInput& in = g_input;
  in.unread = bytes + in.unread.substr(in.unread_at);
  in.unread_at = 0;
}

void KeyInputSetIdleHook(void (*hook)(), int period_ms, int wake_fd) {
  g_input.idle_hook = hook;
  g_input.idle_period_ms = period_ms;
  g_input.wake_fd = wake_fd;
}

void KeyInputSetDisplayKeys(bool on) { g_input.display_keys = on; }

void KeyInputSetAnswerHook(void (*hook)(const std::string& answer)) { g_input.answer_hook = hook; }

}  // namespace host

// The fuzz targets' bodies.
#include "fuzz/targets.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/common/key_script_parser.h"
#include "platform/common/options.h"
#include "platform/host/terminal/answer_parser.h"
#include "platform/host/terminal/key_decoder.h"
#include "platform/host/terminal/palette_query.h"

using namespace host;
using namespace common;

namespace {

void Require(bool condition) {
  if (!condition) abort();
}

// One code, two (0 and a scan code), or none for the Pause key.
void CheckKey(const pc::DosKey& key) {
  Require(key.count <= 2);
  if (key.count == 0) Require(pc::IsPauseKey(key));
  if (key.count == 2) Require(key.codes[0] == 0 && key.codes[1] != 0);
}

void CheckKeys(const pc::DosKey* keys, int count) {
  Require(count >= 0 && count <= KeyDecoder::kMaxOut);
  for (int i = 0; i < count; ++i) CheckKey(keys[i]);
}

// An answer as the parser may give it: a status report, a version report,
// or a colour whose 8-bit components are those its rgb: value gives.
void CheckAnswer(const TerminalAnswer& answer) {
  Require(answer.size >= 4 && answer.size <= TerminalAnswerParser::kMaxAnswer);
  if (answer.kind == TerminalAnswer::Kind::kStatus) {
    Require(answer.index == -1);
    return;
  }
  if (answer.kind == TerminalAnswer::Kind::kVersion) {
    // The name, printable, whole.
    Require(answer.index == -1);
    const size_t length = strnlen(answer.name, sizeof answer.name);
    Require(length < sizeof answer.name && answer.size == length + 6);
    for (size_t i = 0; i < length; ++i) Require(answer.name[i] >= 0x20 && answer.name[i] <= 0x7E);
    return;
  }
  Require(answer.kind == TerminalAnswer::Kind::kColour);
  Require(answer.index >= -1 && answer.index <= 999);
  Require(memchr(answer.spec, 0, sizeof answer.spec) != nullptr);
  Require(strncmp(answer.spec, "rgb:", 4) == 0);
  Require(strspn(answer.spec + 4, "0123456789abcdefABCDEF/") == strlen(answer.spec + 4));
  unsigned values[3];
  int ends[4] = {3};
  Require(sscanf(answer.spec, "rgb:%x%n/%x%n/%x%n", &values[0], &ends[1], &values[1], &ends[2], &values[2], &ends[3]) ==
          3);
  for (int c = 0; c < 3; ++c) {
    const int digits = ends[c + 1] - ends[c] - 1;
    Require(digits >= 1 && digits <= 4);
    const unsigned top = (1u << (4 * digits)) - 1;
    Require(answer.rgb[c] == (values[c] * 255 + top / 2) / top);
  }
}

// The terminal's own palette back: OSC 104, then at most one OSC 4 of
// entries in order, each with an rgb: colour value; short enough for the
// display's buffer.
void CheckRestore(const std::string& restore) {
  Require(restore.compare(0, 6, "\033]104\a") == 0);
  Require(restore.size() < 8192);
  if (restore.size() == 6) return;
  Require(restore.compare(6, 4, "\033]4;") == 0 && restore.back() == '\a');
  const std::string pairs = restore.substr(10, restore.size() - 11);
  Require(pairs.find('\a') == std::string::npos && pairs.find('\033') == std::string::npos);
  int last = -1;
  for (size_t at = 0; at < pairs.size();) {
    int entry = -1, used = 0;
    Require(sscanf(pairs.c_str() + at, "%d;rgb:%*[0-9a-fA-F/]%n", &entry, &used) == 1 && used > 0);
    Require(entry > last && entry <= 255);
    last = entry;
    at += static_cast<size_t>(used) + 1;
  }
}

void CheckOneLine(const std::string& error) {
  Require(!error.empty());
  Require(error.find('\n') == std::string::npos);
}

}  // namespace

namespace {

// What the terminal may send of its own, late or in the middle of typing:
// answers whole and broken. None of them may change the keys.
const struct {
  const char* bytes;
  bool kept;  // a whole short OSC, which TakeAnswer gives
} kTerminalAnswers[] = {
    {"\033]4;1;rgb:1212/3434/5656\a", true},
    {"\033]4;200;rgb:ff/00/d7\033\\", true},
    {"\033]4;rgb:12/34/56\a", true},
    {"\033[0n", false},
    {"\033]4;1;rgb:zz/00/00\a", true},
    {"\033]4;1;rgbi:1/0.5/0\a", true},
    {"\033]4;1;rgb:12\0333/4\x03\r\a", false},
    {"\033]4;1;rgb:12\x18", false},
    // Cancelled by SUB or CAN: the rest, to the terminator, is the answer's.
    {"\033]4;1;r\x1agb:ffff/ffff/ffff\a", false},
    {"\033]4;2;rgb:ff\030ff/ff\033\\", false},
    {"\033P>|XT\032erm(379)\033\\", false},
    {"\033[0\x07n", false},
    {"\033P>|XTerm(379)\033\\", true},
};

struct Decoded {
  std::vector<uint8_t> codes;
  int answers = 0;  // given by TakeAnswer
  int kept = 0;     // of the answers spliced in, those it must give
};

void Append(const pc::DosKey* keys, int count, Decoded& decoded) {
  CheckKeys(keys, count);
  for (int i = 0; i < count; ++i) {
    if (pc::IsPauseKey(keys[i])) decoded.codes.push_back(0xFF);
    for (int k = 0; k < keys[i].count; ++k) decoded.codes.push_back(keys[i].codes[k]);
  }
}

// Decodes `data`, where 0xFF 0xFF stands for "the escape wait ran out here"
// (so that timeouts fall anywhere in a sequence). With `splice`, wherever
// no sequence is begun and the byte before was a multiple of 5, one of the
// terminal's answers comes first, fed in two parts with, where that byte is
// also odd, the wait running out before it, as a late answer would.
Decoded DecodeKeys(const uint8_t* data, size_t size, bool splice) {
  KeyDecoder decoder;
  pc::DosKey keys[KeyDecoder::kMaxOut];
  Decoded decoded;
  std::string answer;
  size_t next_answer = 0;
  auto feed = [&](uint8_t byte) {
    Append(keys, decoder.Feed(byte, keys), decoded);
    if (decoder.TakeAnswer(answer)) ++decoded.answers;
  };
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF && i + 1 < size && data[i + 1] == 0xFF) {
      Append(keys, decoder.Timeout(keys), decoded);
      Require(!decoder.Pending());
      ++i;
      continue;
    }
    if (splice && i > 0 && data[i - 1] % 5 == 0 && !decoder.Pending()) {
      const auto& spliced = kTerminalAnswers[next_answer++ % (sizeof kTerminalAnswers / sizeof *kTerminalAnswers)];
      const std::string whole = spliced.bytes;
      decoded.kept += spliced.kept;
      const size_t split = data[i - 1] % (whole.size() + 1);
      for (size_t k = 0; k < whole.size(); ++k) {
        feed(static_cast<uint8_t>(whole[k]));
        // Between the two parts the decoder is still in the answer.
        if (k + 1 == split && k + 1 < whole.size()) Require(decoder.Pending());
      }
      // An answer that ends with BEL or ST ends with its last byte, a
      // cancelled one too. Only one cut short needs the wait.
      if (decoder.Pending()) Append(keys, decoder.Timeout(keys), decoded);
      Require(!decoder.Pending());
    }
    feed(data[i]);
  }
  Append(keys, decoder.Timeout(keys), decoded);
  Require(!decoder.Pending());
  return decoded;
}

}  // namespace

void FuzzKeyDecoder(const uint8_t* data, size_t size) {
  const Decoded plain = DecodeKeys(data, size, false);
  const Decoded spliced = DecodeKeys(data, size, true);
  // The terminal's answers, wherever and however split they come, change
  // no key, and each whole colour report is kept for the restore.
  Require(spliced.codes == plain.codes);
  Require(spliced.answers == plain.answers + spliced.kept);
}

void FuzzKeyScript(const uint8_t* data, size_t size) {
  std::vector<pc::ScriptKey> keys;
  std::string error;
  const std::string script(reinterpret_cast<const char*>(data), size);
  if (!common::ParseKeyScript(script, keys, error)) {
    CheckOneLine(error);
    return;
  }
  int64_t frame = 0;
  for (const pc::ScriptKey& key : keys) {
    Require(key.frame >= frame);
    CheckKey(key.key);
    frame = key.frame;
  }
  Require(keys.size() <= size / 2 + 1);
}

void FuzzCommandLine(const uint8_t* data, size_t size) {
  // NUL separates the arguments.
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  Options options;
  std::string error;
  if (!ParseCommandLine(args, options, error)) {
    CheckOneLine(error);
    return;
  }
  Require(options.speed >= 0.01 && options.speed <= 100.0);
  for (const SnapshotRequest& snapshot : options.snapshots) Require(snapshot.frame >= 0);
}

void FuzzTerminalAnswers(const uint8_t* data, size_t size) {
  // As for the key decoder, 0xFF 0xFF stands for "the wait ran out here".
  TerminalAnswerParser parser;
  PaletteQuery query;
  query.NextRound();
  std::string keys, input;
  size_t answered_bytes = 0, dropped = 0;
  int statuses = 0, probe_colours = 0;
  auto take = [&](const TerminalAnswer& answer) {
    CheckAnswer(answer);
    answered_bytes += answer.size;
    statuses += answer.kind == TerminalAnswer::Kind::kStatus;
    probe_colours +=
        answer.kind == TerminalAnswer::Kind::kColour && memcmp(answer.rgb, PaletteQuery::kProbeColour, 3) == 0;
    query.Take(answer);
    if (query.RoundDone()) query.NextRound();
  };
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF && i + 1 < size && data[i + 1] == 0xFF) {
      dropped += static_cast<size_t>(parser.Finish(keys));
      Require(!parser.Pending());
      ++i;
      continue;
    }
    input += static_cast<char>(data[i]);
    TerminalAnswer answer;
    if (parser.Feed(data[i], answer, keys)) take(answer);
  }
  // An answer after any input is found whole, right where it ends.
  for (const char* whole : {"\033]4;1;rgb:12/34/56\a", "\033[0n"}) {
    TerminalAnswerParser spliced = parser;
    std::string spliced_keys;
    for (size_t i = 0; whole[i]; ++i) {
      TerminalAnswer answer;
      const bool done = spliced.Feed(static_cast<uint8_t>(whole[i]), answer, spliced_keys);
      Require(done == (whole[i + 1] == 0));
      if (done) Require(answer.size == strlen(whole));
    }
  }
  dropped += static_cast<size_t>(parser.Finish(keys));
  Require(!parser.Pending());
  // Every byte is a key, part of an answer, or dropped at the end of a wait,
  // and the keys keep their order.
  Require(keys.size() + answered_bytes + dropped == input.size());
  size_t at = 0;
  for (char c : keys) {
    at = input.find(c, at);
    Require(at != std::string::npos);
    ++at;
  }
  // Palette mode needs the probe's colour read back between two reports.
  if (query.answered()) Require(statuses >= 1 && probe_colours >= 1);
  CheckRestore(query.Restore());
  // The same input once more, as late answers: the restore stays sound, an
  // entry is taken once at most, and the probe's own colour never.
  TerminalAnswerParser late_parser;
  std::string late_keys;
  for (size_t i = 0; i < size; ++i) {
    TerminalAnswer answer;
    if (!late_parser.Feed(data[i], answer, late_keys)) continue;
    const std::string before = query.Restore();
    if (!query.TakeLate(answer)) {
      Require(query.Restore() == before);
      continue;
    }
    Require(answer.index >= 0 && answer.index <= 255);
    Require(answer.index != PaletteQuery::kProbeEntry || memcmp(answer.rgb, PaletteQuery::kProbeColour, 3) != 0);
    Require(!query.TakeLate(answer));
    CheckRestore(query.Restore());
  }
}

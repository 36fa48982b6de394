// The fuzz targets' bodies.
#include "fuzz/targets.h"

#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/host/terminal/key_decoder.h"
#include "platform/pc/key_script.h"
#include "platform/host/cli/options.h"

using namespace host;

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

void CheckOneLine(const std::string& error) {
  Require(!error.empty());
  Require(error.find('\n') == std::string::npos);
}

}  // namespace

void FuzzKeyDecoder(const uint8_t* data, size_t size) {
  // Bytes with the top bits 11 set after a 0xFF marker stand for "the escape
  // wait ran out here", so that timeouts fall anywhere in a sequence.
  KeyDecoder decoder;
  pc::DosKey keys[KeyDecoder::kMaxOut];
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF && i + 1 < size && data[i + 1] == 0xFF) {
      CheckKeys(keys, decoder.Timeout(keys));
      Require(!decoder.Pending());
      ++i;
      continue;
    }
    CheckKeys(keys, decoder.Feed(data[i], keys));
  }
  CheckKeys(keys, decoder.Timeout(keys));
  Require(!decoder.Pending());
}

void FuzzKeyScript(const uint8_t* data, size_t size) {
  std::vector<pc::ScriptKey> keys;
  std::string error;
  const std::string script(reinterpret_cast<const char*>(data), size);
  if (!pc::ParseKeyScript(script, keys, error)) {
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

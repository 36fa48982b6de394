// The zlib stream of the PNG encoder: greedy LZ77 over a 32 KiB window (hash
// chains) and, block by block, whichever is smaller: dynamic Huffman codes or
// stored bytes. Nothing depends on the machine's word size or byte order.
#include "platform/common/deflate.h"

#include <string.h>

#include <algorithm>

namespace common {

namespace {

// Adler-32, the zlib stream's checksum of the uncompressed bytes.
uint32_t Adler32(const std::vector<uint8_t>& data) {
  uint32_t a = 1, b = 0;
  for (size_t i = 0; i < data.size();) {
    // 5552 bytes at most between reductions keep b below 2^32.
    const size_t end = std::min(data.size(), i + 5552);
    for (; i < end; ++i) {
      a += data[i];
      b += a;
    }
    a %= 65521;
    b %= 65521;
  }
  return b << 16 | a;
}

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// Deflate's bits go out least significant first.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  // Up to 24 bits at once.
  void Put(uint32_t value, int count) {
    bits_ |= value << fill_;
    fill_ += count;
    while (fill_ >= 8) {
      out_.push_back(static_cast<uint8_t>(bits_));
      bits_ >>= 8;
      fill_ -= 8;
    }
  }
  // Pads to the next byte with zero bits.
  void Align() {
    if (fill_ > 0) Put(0, 8 - fill_);
  }

 private:
  std::vector<uint8_t>& out_;
  uint32_t bits_ = 0;
  int fill_ = 0;
};

constexpr int kLiteralLengthCodes = 286;
constexpr int kDistanceCodes = 30;
constexpr int kCodeLengthCodes = 19;
constexpr int kEndOfBlock = 256;
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;
constexpr int kWindow = 32768;
constexpr int kMaxChain = 64;
constexpr size_t kBlockSymbols = 32768;
constexpr size_t kMaxStoredBytes = 65535;

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                        33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                        1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which the code-length code's lengths are sent.
constexpr uint8_t kCodeLengthOrder[kCodeLengthCodes] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                        11, 4,  12, 3, 13, 2, 14, 1, 15};

// A literal (distance 0) or a match of `value` bytes `distance` back.
struct Symbol {
  uint16_t value;
  uint16_t distance;
};

int LengthCode(int length) {
  int i = 28;
  while (kLengthBase[i] > length) --i;
  return i;
}

int DistanceCode(int distance) {
  int i = 29;
  while (kDistanceBase[i] > distance) --i;
  return i;
}

uint32_t Hash(const uint8_t* p) { return ((uint32_t{p[0]} << 10) ^ (uint32_t{p[1]} << 5) ^ p[2]) & (kWindow - 1); }

// Greedy LZ77: at each position the longest match within the window, else a
// literal.
std::vector<Symbol> FindMatches(const std::vector<uint8_t>& data) {
  std::vector<Symbol> symbols;
  const int size = static_cast<int>(data.size());
  std::vector<int32_t> head(kWindow, -1), previous(kWindow, -1);
  auto insert = [&](int position) {
    if (position + kMinMatch > size) return;
    const uint32_t h = Hash(&data[position]);
    previous[position & (kWindow - 1)] = head[h];
    head[h] = position;
  };
  for (int position = 0; position < size;) {
    int best_length = 0, best_distance = 0;
    if (position + kMinMatch <= size) {
      const int limit = std::min(kMaxMatch, size - position);
      int candidate = head[Hash(&data[position])];
      for (int chain = 0; candidate >= 0 && position - candidate <= kWindow && chain < kMaxChain; ++chain) {
        int length = 0;
        while (length < limit && data[candidate + length] == data[position + length]) ++length;
        if (length > best_length) {
          best_length = length;
          best_distance = position - candidate;
          if (length == limit) break;
        }
        const int next = previous[candidate & (kWindow - 1)];
        // A slot reused by a newer position ends the chain.
        if (next >= candidate) break;
        candidate = next;
      }
    }
    if (best_length >= kMinMatch) {
      symbols.push_back({static_cast<uint16_t>(best_length), static_cast<uint16_t>(best_distance)});
      for (int i = 0; i < best_length; ++i) insert(position + i);
      position += best_length;
    } else {
      symbols.push_back({data[position], 0});
      insert(position);
      ++position;
    }
  }
  return symbols;
}

// Huffman code lengths for `frequencies`, none longer than `limit`. Ties are
// broken by symbol number, so the lengths are the same everywhere. A code with
// one symbol gets a second one, so that every code is complete.
std::vector<uint8_t> CodeLengths(std::vector<uint32_t> frequencies, int limit) {
  const int count = static_cast<int>(frequencies.size());
  std::vector<uint8_t> lengths(count, 0);
  std::vector<int> used;
  for (int s = 0; s < count; ++s) {
    if (frequencies[s] > 0) used.push_back(s);
  }
  if (used.empty()) return lengths;
  if (used.size() == 1) {
    lengths[used[0]] = 1;
    lengths[used[0] == 0 ? 1 : 0] = 1;
    return lengths;
  }
  for (;;) {
    std::vector<int> leaves = used;
    std::sort(leaves.begin(), leaves.end(),
              [&](int a, int b) { return frequencies[a] != frequencies[b] ? frequencies[a] < frequencies[b] : a < b; });
    // Two queues: the leaves by weight, and the inner nodes as they are made,
    // whose weights never decrease. Node n < leaves is leaves[n].
    const size_t leaf_count = leaves.size();
    std::vector<uint64_t> weight(2 * leaf_count - 1);
    std::vector<int> parent(2 * leaf_count - 1, -1);
    for (size_t i = 0; i < leaf_count; ++i) weight[i] = frequencies[leaves[i]];
    size_t next_leaf = 0, next_inner = leaf_count, made = leaf_count;
    auto take = [&]() {
      if (next_leaf < leaf_count && (next_inner == made || weight[next_leaf] <= weight[next_inner])) return next_leaf++;
      return next_inner++;
    };
    while (made < 2 * leaf_count - 1) {
      const size_t a = take(), b = take();
      weight[made] = weight[a] + weight[b];
      parent[a] = parent[b] = static_cast<int>(made);
      ++made;
    }
    // Inner nodes are made after their children: depths from the root down.
    std::vector<int> depth(2 * leaf_count - 1, 0);
    int longest = 0;
    for (size_t n = 2 * leaf_count - 1; n-- > 0;) {
      if (parent[n] >= 0) depth[n] = depth[parent[n]] + 1;
      if (n < leaf_count) longest = std::max(longest, depth[n]);
    }
    if (longest <= limit) {
      for (size_t i = 0; i < leaf_count; ++i) lengths[leaves[i]] = static_cast<uint8_t>(depth[i]);
      return lengths;
    }
    // Too deep: flatten the weights and build again.
    for (uint32_t& f : frequencies) f = f ? (f >> 1) | 1 : 0;
  }
}

// Canonical codes for `lengths`, bit-reversed for the least-significant-first
// stream.
std::vector<uint16_t> Codes(const std::vector<uint8_t>& lengths) {
  int length_count[16] = {};
  for (uint8_t l : lengths) ++length_count[l];
  length_count[0] = 0;
  int next[16] = {};
  for (int bits = 1, code = 0; bits < 16; ++bits) {
    code = (code + length_count[bits - 1]) << 1;
    next[bits] = code;
  }
  std::vector<uint16_t> codes(lengths.size(), 0);
  for (size_t s = 0; s < lengths.size(); ++s) {
    const int l = lengths[s];
    if (l == 0) continue;
    const int code = next[l]++;
    int reversed = 0;
    for (int i = 0; i < l; ++i) reversed |= ((code >> i) & 1) << (l - 1 - i);
    codes[s] = static_cast<uint16_t>(reversed);
  }
  return codes;
}

// The code lengths of both codes, run-length coded with symbols 16 to 18.
struct LengthRun {
  uint8_t symbol;
  uint8_t extra;  // the repeat count's extra bits
};

std::vector<LengthRun> RunLengths(const std::vector<uint8_t>& all) {
  std::vector<LengthRun> runs;
  for (size_t i = 0; i < all.size();) {
    const uint8_t l = all[i];
    size_t run = 1;
    while (i + run < all.size() && all[i + run] == l) ++run;
    i += run;
    if (l == 0) {
      while (run >= 11) {
        const size_t r = std::min<size_t>(run, 138);
        runs.push_back({18, static_cast<uint8_t>(r - 11)});
        run -= r;
      }
      if (run >= 3) {
        runs.push_back({17, static_cast<uint8_t>(run - 3)});
        run = 0;
      }
    } else {
      runs.push_back({l, 0});
      --run;
      while (run >= 3) {
        const size_t r = std::min<size_t>(run, 6);
        runs.push_back({16, static_cast<uint8_t>(r - 3)});
        run -= r;
      }
    }
    for (; run > 0; --run) runs.push_back({l, 0});
  }
  return runs;
}

constexpr int RunExtraBits(int symbol) { return symbol == 16 ? 2 : symbol == 17 ? 3 : symbol == 18 ? 7 : 0; }

// Writes symbols [first, last), which cover the input bytes [start, end), as
// one or more blocks; `final` marks the stream's last.
void WriteBlock(BitWriter& bits, const std::vector<Symbol>& symbols, size_t first, size_t last,
                const std::vector<uint8_t>& data, size_t start, size_t end, bool final) {
  std::vector<uint32_t> literal_frequencies(kLiteralLengthCodes, 0), distance_frequencies(kDistanceCodes, 0);
  for (size_t i = first; i < last; ++i) {
    const Symbol& s = symbols[i];
    if (s.distance == 0) {
      ++literal_frequencies[s.value];
    } else {
      ++literal_frequencies[257 + LengthCode(s.value)];
      ++distance_frequencies[DistanceCode(s.distance)];
    }
  }
  literal_frequencies[kEndOfBlock] = 1;
  const std::vector<uint8_t> literal_lengths = CodeLengths(literal_frequencies, 15);
  std::vector<uint8_t> distance_lengths = CodeLengths(distance_frequencies, 15);
  // No match at all: one unused distance code, as a decoder expects one.
  if (std::all_of(distance_lengths.begin(), distance_lengths.end(), [](uint8_t l) { return l == 0; })) {
    distance_lengths[0] = 1;
  }

  int literal_count = kLiteralLengthCodes, distance_count = kDistanceCodes;
  while (literal_count > 257 && literal_lengths[literal_count - 1] == 0) --literal_count;
  while (distance_count > 1 && distance_lengths[distance_count - 1] == 0) --distance_count;
  std::vector<uint8_t> all(literal_lengths.begin(), literal_lengths.begin() + literal_count);
  all.insert(all.end(), distance_lengths.begin(), distance_lengths.begin() + distance_count);
  const std::vector<LengthRun> runs = RunLengths(all);
  std::vector<uint32_t> run_frequencies(kCodeLengthCodes, 0);
  for (const LengthRun& r : runs) ++run_frequencies[r.symbol];
  const std::vector<uint8_t> run_lengths = CodeLengths(run_frequencies, 7);
  int run_code_count = kCodeLengthCodes;
  while (run_code_count > 4 && run_lengths[kCodeLengthOrder[run_code_count - 1]] == 0) --run_code_count;

  // The dynamic block's size in bits, against stored bytes.
  uint64_t dynamic_bits = 3 + 5 + 5 + 4 + 3 * static_cast<uint64_t>(run_code_count);
  for (const LengthRun& r : runs) dynamic_bits += run_lengths[r.symbol] + RunExtraBits(r.symbol);
  for (int s = 0; s < kLiteralLengthCodes; ++s) {
    const int extra = s > 256 ? kLengthExtra[s - 257] : 0;
    dynamic_bits += uint64_t{literal_frequencies[s]} * (literal_lengths[s] + extra);
  }
  for (int s = 0; s < kDistanceCodes; ++s) {
    dynamic_bits += uint64_t{distance_frequencies[s]} * (distance_lengths[s] + kDistanceExtra[s]);
  }
  const size_t stored_pieces = std::max<size_t>(1, (end - start + kMaxStoredBytes - 1) / kMaxStoredBytes);
  const uint64_t stored_bits = 8 * (uint64_t{end - start} + 5 * stored_pieces) + 7;

  if (stored_bits < dynamic_bits) {
    for (size_t piece = 0, at = start; piece < stored_pieces; ++piece) {
      const size_t size = std::min(kMaxStoredBytes, end - at);
      bits.Put((final && piece + 1 == stored_pieces) ? 1 : 0, 1);
      bits.Put(0, 2);
      bits.Align();
      bits.Put(static_cast<uint32_t>(size), 16);
      bits.Put(static_cast<uint32_t>(~size & 0xFFFF), 16);
      for (size_t i = 0; i < size; ++i) bits.Put(data[at + i], 8);
      at += size;
    }
    return;
  }

  bits.Put(final ? 1 : 0, 1);
  bits.Put(2, 2);
  bits.Put(static_cast<uint32_t>(literal_count - 257), 5);
  bits.Put(static_cast<uint32_t>(distance_count - 1), 5);
  bits.Put(static_cast<uint32_t>(run_code_count - 4), 4);
  for (int i = 0; i < run_code_count; ++i) bits.Put(run_lengths[kCodeLengthOrder[i]], 3);
  const std::vector<uint16_t> run_codes = Codes(run_lengths);
  for (const LengthRun& r : runs) {
    bits.Put(run_codes[r.symbol], run_lengths[r.symbol]);
    if (RunExtraBits(r.symbol) > 0) bits.Put(r.extra, RunExtraBits(r.symbol));
  }
  const std::vector<uint16_t> literal_codes = Codes(literal_lengths);
  const std::vector<uint16_t> distance_codes = Codes(distance_lengths);
  for (size_t i = first; i < last; ++i) {
    const Symbol& s = symbols[i];
    if (s.distance == 0) {
      bits.Put(literal_codes[s.value], literal_lengths[s.value]);
      continue;
    }
    const int length_code = LengthCode(s.value);
    bits.Put(literal_codes[257 + length_code], literal_lengths[257 + length_code]);
    bits.Put(s.value - kLengthBase[length_code], kLengthExtra[length_code]);
    const int distance_code = DistanceCode(s.distance);
    bits.Put(distance_codes[distance_code], distance_lengths[distance_code]);
    bits.Put(s.distance - kDistanceBase[distance_code], kDistanceExtra[distance_code]);
  }
  bits.Put(literal_codes[kEndOfBlock], literal_lengths[kEndOfBlock]);
}

}  // namespace

std::vector<uint8_t> Compress(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out = {0x78, 0x9C};  // deflate, 32 KiB window, default level
  BitWriter bits(out);
  const std::vector<Symbol> symbols = FindMatches(data);
  size_t first = 0, start = 0;
  do {
    const size_t last = std::min(symbols.size(), first + kBlockSymbols);
    size_t end = start;
    for (size_t i = first; i < last; ++i) end += symbols[i].distance ? symbols[i].value : 1;
    WriteBlock(bits, symbols, first, last, data, start, end, last == symbols.size());
    first = last;
    start = end;
  } while (first < symbols.size());
  bits.Align();
  PutBigEndian(out, Adler32(data));
  return out;
}

}  // namespace common

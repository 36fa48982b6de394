// The palette query to the terminal, and its waits.
#include "platform/host/terminal/palette_query.h"

#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

namespace host {

namespace {

// Asks in rounds and matches the answers to the requests by their order. QueryTerminalPalette
// drives it: NextRound lists the requests as slots and returns their bytes, the parser turns input
// into answers, and Take files each one under the oldest open slot until the round is done. The
// colours kept on the way are what Restore and UndoProbe write back.
const char kStatusRequest[] = "\033[5n";
const char kVersionRequest[] = "\033[>0q";  // XTVERSION

void PutColourRequest(int entry, std::string& out) {
  out += "\033]4;" + std::to_string(entry) + ";?\a";
  out += kStatusRequest;
}

// "ESC ] 4 ; i ; spec ; j ; spec ... BEL" for the reported entries: one
// OSC 4, since a terminal may redraw its screen for each.
void PutReported(const bool* reported, const char (*specs)[sizeof TerminalAnswer::spec], int first, int last,
                 std::string& out) {
  bool any = false;
  for (int i = first; i <= last; ++i) {
    if (!reported[i]) continue;
    out += any ? ";" : "\033]4;";
    out += std::to_string(i) + ";" + specs[i];
    any = true;
  }
  // With no entry reported nothing was opened, so `out` stays as it was.
  if (any) out += '\a';
}

// Monotonic, so setting the system clock cannot stretch or cut a wait.
int64_t NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

// One write may take only part of the bytes, so `done` marks where the next begins. A full
// non-blocking descriptor is polled for up to 100 ms before another try; an error other than EINTR
// or EAGAIN gives up, perhaps with part of the bytes sent.
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p = {fd, POLLOUT, 0};
      poll(&p, 1, 100);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

// Slots must be pushed in the order their requests are sent, since Take pairs them by position
// alone. The first round has two slots, the second 255.
std::string PaletteQuery::NextRound() {
  std::string out;
  slots_.clear();
  closed_ = 0;
  if (round_ == 0) {
    // Answered, where it is, before the first status report.
    out += kVersionRequest;
    PutColourRequest(kProbeEntry, out);
    slots_.push_back({kProbeEntry, false, false});
    char set[40];
    snprintf(set, sizeof set, "\033]4;%d;rgb:%02x/%02x/%02x\a", kProbeEntry, kProbeColour[0], kProbeColour[1],
             kProbeColour[2]);
    // The set has no status request after it and so no slot: no report is counted for it.
    out += set;
    PutColourRequest(kProbeEntry, out);
    slots_.push_back({kProbeEntry, true, false});
  } else if (round_ == 1 && probe_read_back_) {
    all_asked_ = true;
    for (int i = 0; i < 256; ++i) {
      // Its colour was asked for before the set; asked now, it would give the probe's.
      if (i == kProbeEntry) continue;
      PutColourRequest(i, out);
      slots_.push_back({i, false, false});
    }
  }
  ++round_;
  return out;
}

void PaletteQuery::Take(const TerminalAnswer& answer) {
  if (answer.kind == TerminalAnswer::Kind::kVersion) {
    memcpy(terminal_, answer.name, sizeof terminal_);
    return;
  }
  // Also keeps the index below in range: with every slot closed, `closed_` equals the size.
  if (RoundDone()) return;
  Slot& slot = slots_[closed_];
  if (answer.kind == TerminalAnswer::Kind::kStatus) {
    ++closed_;
    return;
  }
  // An answer for another entry, or a second one, changes nothing.
  if (slot.taken || (answer.index >= 0 && answer.index != slot.entry)) return;
  slot.taken = true;
  if (slot.probe) {
    // All three 8-bit components must match, so a terminal that still reports its old colour fails
    // the probe.
    probe_read_back_ = memcmp(answer.rgb, kProbeColour, sizeof kProbeColour) == 0;
  } else {
    reported_[slot.entry] = true;
    memcpy(specs_[slot.entry], answer.spec, sizeof answer.spec);
  }
}

// No slot is open to match by order here, so an answer without an index is refused.
bool PaletteQuery::TakeLate(const TerminalAnswer& answer) {
  const int entry = answer.index;
  if (answer.kind != TerminalAnswer::Kind::kColour || entry < 0 || entry > 255 || round_ == 0) return false;
  if (reported_[entry] || (entry != kProbeEntry && !all_asked_)) return false;
  // This colour may be the probe's own set read back, not what the entry held before.
  if (entry == kProbeEntry && memcmp(answer.rgb, kProbeColour, sizeof kProbeColour) == 0) return false;
  reported_[entry] = true;
  memcpy(specs_[entry], answer.spec, sizeof answer.spec);
  return true;
}

// The reset comes first, as it would wipe out colours set before it.
std::string PaletteQuery::Restore() const {
  std::string out = "\033]104\a";
  PutReported(reported_, specs_, 0, 255, out);
  return out;
}

// Until the probe entry's old colour is known this is only `ESC ] 104 ; 1 BEL`.
std::string PaletteQuery::UndoProbe() const {
  std::string out = "\033]104;" + std::to_string(kProbeEntry) + "\a";
  PutReported(reported_, specs_, kProbeEntry, kProbeEntry, out);
  return out;
}

PaletteQueryResult QueryTerminalPalette(int in_fd, int out_fd, int wait_ms, int signal_fd,
                                        void (*undo_probe)(const std::string& bytes)) {
  PaletteQueryResult result;
  PaletteQuery& query = result.query;
  TerminalAnswerParser parser;
  bool sent = false, over = false;
  for (std::string round = query.NextRound(); !round.empty() && !over; round = query.NextRound()) {
    // Set before the probe can be: a crash from now on puts it back.
    if (!sent) undo_probe(query.UndoProbe());
    if (!WriteAll(out_fd, round)) break;
    sent = true;
    const int64_t until_ms = NowMs() + wait_ms;
    while (!query.RoundDone()) {
      const int64_t left_ms = until_ms - NowMs();
      if (left_ms <= 0) {
        over = true;
        break;
      }
      pollfd p[2] = {{in_fd, POLLIN, 0}, {signal_fd, POLLIN, 0}};
      const int ready = poll(p, signal_fd >= 0 ? 2 : 1, static_cast<int>(left_ms));
      if (ready < 0 && errno == EINTR) continue;
      // Without a signal descriptor poll sees one entry, and this `revents` keeps its initial
      // zero.
      if (ready > 0 && p[1].revents) {
        result.interrupted = true;
        over = true;
        break;
      }
      // Back to the deadline check, which ends the wait once the time is up.
      if (ready <= 0) continue;
      uint8_t bytes[4096];
      const ssize_t n = read(in_fd, bytes, sizeof bytes);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        over = true;
        break;
      }
      for (ssize_t i = 0; i < n; ++i) {
        // Past the round's last report nothing more is expected: keys.
        if (query.RoundDone()) {
          result.keys += static_cast<char>(bytes[i]);
          continue;
        }
        TerminalAnswer answer;
        if (!parser.Feed(bytes[i], answer, result.keys)) continue;
        // Only a report of the probe entry's old colour changes this string, so the callback is
        // not run for every answer.
        const std::string before = query.UndoProbe();
        query.Take(answer);
        if (query.UndoProbe() != before) undo_probe(query.UndoProbe());
      }
    }
  }
  // Bytes still held as a possible answer, such as a lone ESC, become keys.
  parser.Finish(result.keys);
  if (sent) WriteAll(out_fd, query.UndoProbe());
  result.answered = query.answered();
  result.terminal = query.terminal();
  return result;
}

}  // namespace host

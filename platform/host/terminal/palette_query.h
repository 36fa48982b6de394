// The terminal display's palette query to the terminal at start: whether
// it keeps a palette that a program may set and read back (OSC 4), and what
// its entries held, so that they can be given back on the way out.
//
// The first round asks the terminal who it is (XTVERSION), asks for the
// probe entry, sets it, and asks again; the second, only where the set was
// read back, asks for every other entry.
// Each colour request is followed by a device status request (`ESC [ 5 n`), which
// terminals answer in order: its report closes the request's slot, so an
// answer that leaves out its index (tmux 3.3) still belongs to one entry,
// and a terminal that ignores OSC 4 is known as soon as its reports come.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "platform/host/terminal/answer_parser.h"

namespace host {

class PaletteQuery {
 public:
  // tmux 3.3 reports only entries 0 to 7, and only once they are set.
  static constexpr int kProbeEntry = 1;
  static constexpr uint8_t kProbeColour[3] = {0x12, 0x34, 0x56};

  // What to send for the next round; empty when the query is over.
  std::string NextRound();
  void Take(const TerminalAnswer& answer);
  // Every request of the round sent last has had its status report.
  bool RoundDone() const { return closed_ >= slots_.size(); }
  // The terminal set the probe entry and reported it back as set.
  bool answered() const { return probe_read_back_; }
  // The terminal's name and version as it gave them; empty if it did not.
  const char* terminal() const { return terminal_; }
  // OSC 104 (every entry to the terminal's default), then each entry the
  // terminal reported before anything was set, as it reported it.
  std::string Restore() const;
  // The same for the probe entry alone.
  std::string UndoProbe() const;
  // An answer that came after the wait for its round: the first report of
  // an entry that was asked for, with its index, is what that entry held
  // before the program (never the probe's own colour read back). True when
  // it was taken.
  bool TakeLate(const TerminalAnswer& answer);

 private:
  struct Slot {
    int entry;
    bool probe;  // the request after the probe's set
    bool taken;
  };

  int round_ = 0;
  bool all_asked_ = false;  // the round that asks for every entry was sent
  std::vector<Slot> slots_;
  size_t closed_ = 0;
  bool probe_read_back_ = false;
  bool reported_[256] = {};
  char specs_[256][sizeof TerminalAnswer::spec] = {};
  char terminal_[sizeof TerminalAnswer::name] = {};
};

struct PaletteQueryResult {
  bool answered = false;     // the terminal's palette can be the DAC
  bool interrupted = false;  // a terminating signal came during a wait
  PaletteQuery query;        // for the restore, and the answers still to come
  std::string terminal;      // the terminal's name and version (XTVERSION); empty if not given
  std::string keys;          // the bytes read that were not answers, in order
};

// Runs the query: requests written to `out_fd`, answers read from
// `in_fd` (a terminal in non-canonical mode without echo). Each round
// waits at most `wait_ms` for its reports, and no longer once `signal_fd`
// is readable. The probe entry is put back before it returns; until then
// `undo_probe` is given what puts it back (before the probe is sent, and
// each time that changes), for the signal handlers.
PaletteQueryResult QueryTerminalPalette(int in_fd, int out_fd, int wait_ms, int signal_fd,
                                        void (*undo_probe)(const std::string& bytes));

}  // namespace host

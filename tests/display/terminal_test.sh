#!/bin/sh
# The program on a real terminal (tmux): keys typed at it move it on, the
# exit status is the last key's code, and the terminal's modes afterwards are
# exactly those it had before.
#   terminal_test.sh PROGRAM
# Exits 77 (skipped) where tmux cannot be had.
set -u
program=$1
command -v tmux >/dev/null 2>&1 || { echo "tmux is not installed: skipped"; exit 77; }
. "$(dirname "$0")/../support/tmux.sh"

work=$(mktemp -d)
trap 'tmux_kill; rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# run_case NAME LAST_KEY EXPECTED_STATUS [SPEED]
run_case() {
  name=$1 last=$2 expected=$3 speed=${4:-max}
  rm -f "$work"/before "$work"/after "$work"/rc
  tmux_start 100 30 \
    "stty -g > $work/before; $program --speed=$speed --display=none; echo \$? > $work/rc; stty -g > $work/after; sleep 30"
  tmux_wait_for "Hit any key to continue ..." 10 || { fail "$name: no intro"; return; }
  tmux_capture | head -1 | grep -qF "This program will draw lines" ||
    fail "$name: the intro does not start on the first row"
  for key in a b c d; do
    tmux_send "$key"
    sleep 0.3
  done
  tmux_wait_for "Hit any key to exit ..." 20 || { fail "$name: no closing text"; return; }
  tmux_capture | grep -qF "Hit any key to continue" && fail "$name: the closing text is not on a cleared screen"
  tmux_send "$last"
  wait_until '[ -s "$work/after" ]' 10
  [ "$(cat "$work/rc" 2>/dev/null)" = "$expected" ] || fail "$name: status $(cat "$work/rc" 2>/dev/null), not $expected"
  cmp -s "$work/before" "$work/after" || fail "$name: the terminal modes changed: $(cat "$work/before") -> $(cat "$work/after")"
  echo "ok: $name"
}

run_case "Enter" Enter 13
run_case "a lone Esc" Escape 27
run_case "F1 (0 then its scan code)" F1 0
run_case "Ctrl+C at a blocking read is a key" C-c 3
run_case "real time" Enter 13 realtime

[ $failures -eq 0 ] || exit 1

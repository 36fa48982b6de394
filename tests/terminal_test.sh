#!/bin/sh
# The program on a real terminal (tmux): keys typed at it move it on, the
# exit status is the last key's code, and the terminal's modes afterwards are
# exactly those it had before.
#   terminal_test.sh PROGRAM
# Exits 77 (skipped) where tmux cannot be had.
set -u
program=$1
command -v tmux >/dev/null 2>&1 || { echo "tmux is not installed: skipped"; exit 77; }

work=$(mktemp -d)
socket=""
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT
failures=0
cases=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Waits up to $2 seconds for the pane to show text $1.
wait_for() {
  i=0
  while [ $i -lt $(($2 * 10)) ]; do
    tmux -L "$socket" capture-pane -p -t demo 2>/dev/null | grep -qF -- "$1" && return 0
    sleep 0.1
    i=$((i + 1))
  done
  return 1
}

# run_case NAME LAST_KEY EXPECTED_STATUS [SPEED]
run_case() {
  name=$1 last=$2 expected=$3 speed=${4:-max}
  rm -f "$work"/before "$work"/after "$work"/rc
  [ -n "$socket" ] && tmux -L "$socket" kill-server 2>/dev/null
  cases=$((cases + 1))
  socket="pd-terminal-$$-$cases"
  tmux -L "$socket" new-session -d -s demo -x 100 -y 30 \
    "stty -g > $work/before; $program --speed=$speed --display=none; echo \$? > $work/rc; stty -g > $work/after; sleep 30"
  wait_for "Hit any key to continue ..." 10 || { fail "$name: no intro"; return; }
  tmux -L "$socket" capture-pane -p -t demo | head -1 | grep -qF "This program will draw lines" ||
    fail "$name: the intro does not start on the first row"
  for key in a b c d; do
    tmux -L "$socket" send-keys -t demo "$key"
    sleep 0.3
  done
  wait_for "Hit any key to exit ..." 20 || { fail "$name: no closing text"; return; }
  tmux -L "$socket" capture-pane -p -t demo | grep -qF "Hit any key to continue" &&
    fail "$name: the closing text is not on a cleared screen"
  tmux -L "$socket" send-keys -t demo $last
  i=0
  while [ ! -s "$work/after" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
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

#!/bin/sh
# However the program ends, the terminal is left as it was found: signals that
# end it, a stop and a continue, a crash, and a reader of its output that goes
# away. Runs the program on a tmux terminal and compares `stty -g` before and
# after.
#   signals_test.sh PROGRAM [DISPLAY]
# Exits 77 (skipped) where tmux cannot be had.
set -u
program=$1
display=${2:-none}
command -v tmux >/dev/null 2>&1 || { echo "tmux is not installed: skipped"; exit 77; }

work=$(mktemp -d)
socket=""
trap '[ -n "$socket" ] && tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT
failures=0
cases=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

pane() { tmux -L "$socket" capture-pane -p -t demo 2>/dev/null; }

wait_for_file() {
  i=0
  while [ ! -s "$1" ] && [ $i -lt $(($2 * 10)) ]; do sleep 0.1; i=$((i + 1)); done
  [ -s "$1" ]
}

# Starts the program on a fresh terminal; it waits at the intro. With
# `interactive`, an interactive shell with job control runs it, as a user's
# would, so that a stop really stops it.
start() {
  [ -n "$socket" ] && tmux -L "$socket" kill-server 2>/dev/null
  cases=$((cases + 1))
  socket="pd-signals-$$-$cases"
  rm -f "$work"/*
  run="stty -g > $work/before; sh -c 'echo \$\$ > $work/pid; exec $program --display=$display'; echo \$? > $work/rc; stty -g > $work/after"
  if [ "${1:-}" = interactive ]; then
    tmux -L "$socket" new-session -d -s demo -x 120 -y 40 "bash --norc --noprofile -i"
    sleep 0.5
    tmux -L "$socket" send-keys -t demo "( $run )" Enter
  else
    tmux -L "$socket" new-session -d -s demo -x 120 -y 40 "$run; sleep 60"
  fi
  wait_for_file "$work/pid" 10 || fail "no pid"
  tty=$(tmux -L "$socket" display -p -t demo '#{pane_tty}')
  i=0
  while ! pane | grep -qF "Hit any key to continue" && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
}

# Checks the status and that the terminal's modes are as before.
finish() {
  name=$1 expected=$2
  wait_for_file "$work/after" 10 || { fail "$name: did not end"; return; }
  [ "$(cat "$work/rc")" = "$expected" ] || fail "$name: status $(cat "$work/rc"), not $expected"
  cmp -s "$work/before" "$work/after" || fail "$name: terminal modes changed"
  [ "$(tmux -L "$socket" display -p -t demo '#{alternate_on}')" = 0 ] || fail "$name: left on the alternate screen"
  [ "$(tmux -L "$socket" display -p -t demo '#{cursor_flag}')" = 1 ] || fail "$name: cursor left hidden"
  echo "ok: $name"
}

for signal in INT TERM HUP; do
  start
  tmux -L "$socket" send-keys -t demo a
  sleep 1.5  # the fan is being drawn
  kill -s $signal "$(cat "$work/pid")"
  case $signal in INT) n=2 ;; TERM) n=15 ;; HUP) n=1 ;; esac
  finish "SIG$signal while the fan is drawn" $((128 + n))
done

start
kill -s INT "$(cat "$work/pid")"
finish "SIGINT at a blocking key read" 130

start
tmux -L "$socket" send-keys -t demo a
sleep 1
tmux -L "$socket" send-keys -t demo C-c
finish "the break key while the colours cycle" 130

start interactive
tmux -L "$socket" send-keys -t demo a
sleep 1
pid=$(cat "$work/pid")
# Polls a condition for up to 5 s.
eventually() {
  i=0
  while ! eval "$1" && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
  eval "$1"
}
kill -s TSTP "$pid"
eventually '[ "$(ps -o stat= -p "$pid" | cut -c1)" = T ]' || fail "SIGTSTP: not stopped"
eventually '[ "$(stty -F "$tty" -g)" = "$(cat "$work/before")" ]' || fail "SIGTSTP: the terminal is not given back while stopped"
kill -s CONT "$pid"
eventually 'stty -F "$tty" | grep -q -- "-icanon"' || fail "SIGCONT: raw mode not taken again"
for key in b c d; do tmux -L "$socket" send-keys -t demo $key; sleep 0.5; done
sleep 1
tmux -L "$socket" send-keys -t demo Enter
finish "SIGTSTP, then SIGCONT and on to the end" 13

for signal in SEGV ABRT BUS; do
  start
  tmux -L "$socket" send-keys -t demo a
  sleep 1
  kill -s $signal "$(cat "$work/pid")"
  case $signal in SEGV) n=11 ;; ABRT) n=6 ;; BUS) n=7 ;; esac
  finish "SIG$signal: restored, then died of it" $((128 + n))
done

# A reader that goes away before the last line: the write at the way out
# fails, and the terminal must still be given back.
start_piped() {
  [ -n "$socket" ] && tmux -L "$socket" kill-server 2>/dev/null
  cases=$((cases + 1))
  socket="pd-signals-$$-$cases"
  rm -f "$work"/*
  tmux -L "$socket" new-session -d -s demo -x 120 -y 40 \
    "stty -g > $work/before; (sh -c 'echo \$\$ > $work/pid; exec $program --display=none'; echo \$? > $work/rc) | (head -c $1 > /dev/null; echo gone > $work/reader-gone); stty -g > $work/after; sleep 60"
  wait_for_file "$work/pid" 10 || fail "no pid"
}
# Everything but the exit prompt is 1,099 bytes: the reader takes that and
# goes, and only then comes the last key.
start_piped 1099
sleep 0.5
for key in a b c d; do tmux -L "$socket" send-keys -t demo $key; sleep 0.5; done
wait_for_file "$work/reader-gone" 20 || fail "a reader gone before the last line: the reader never went"
tmux -L "$socket" send-keys -t demo Enter
wait_for_file "$work/after" 10 || fail "a reader gone before the last line: did not end"
[ "$(cat "$work/rc" 2>/dev/null)" = 141 ] || fail "a reader gone before the last line: status $(cat "$work/rc" 2>/dev/null), not 141"
cmp -s "$work/before" "$work/after" || fail "a reader gone before the last line: terminal modes changed"
echo "ok: a reader gone before the last line"

# A closed pipe ends the program quietly, with no crash signal.
status=$(sh -c "\"$program\" --speed=max --display=none --keys=a,b@400,c,d,enter 2>\"$work/err\"; echo \$? >\"$work/pipe-rc\"" | head -c 20 >/dev/null; cat "$work/pipe-rc")
[ "$status" = 141 ] || fail "closed pipe: status $status, not 141"
[ -s "$work/err" ] && fail "closed pipe: wrote to stderr: $(cat "$work/err")"
echo "ok: a closed pipe"

[ $failures -eq 0 ] || exit 1

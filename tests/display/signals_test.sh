#!/bin/sh
# However the program ends, the terminal is left as it was found: signals that
# end it, a stop and a continue, a crash, and a reader of its output that goes
# away. Runs the program on a tmux terminal and compares `stty -g` before and
# after; with the terminal display, which takes tmux's palette for the DAC,
# the pane is then asked for palette entries 0 to 7, which tmux reports only
# while they are set: no report, the palette was given back.
#   signals_test.sh PROGRAM [DISPLAY]
# Exits 77 (skipped) where tmux cannot be had.
set -u
program=$1
display=${2:-none}
command -v tmux >/dev/null 2>&1 || { echo "tmux is not installed: skipped"; exit 77; }
. "$(dirname "$0")/../support/tmux.sh"
. "$(dirname "$0")/../support/xvfb.sh"

work=$(mktemp -d)
trap 'tmux_kill; rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Starts the program on a fresh terminal; it waits at the intro. With
# `interactive`, an interactive shell with job control runs it, as a user's
# would, so that a stop really stops it.
# `ignoring SIGNAL` starts it with that signal ignored, as nohup does.
start() {
  rm -f "$work"/*
  write_probe
  ignore=
  [ "${1:-}" = ignoring ] && ignore="trap \"\" $2;"
  run="stty -g > $work/before; ${env_prefix:-} sh -c '$ignore echo \$\$ > $work/pid; exec $program --display=$display ${extra:-}'; echo \$? > $work/rc; stty -g > $work/after; sh $work/probe.sh"
  if [ "${1:-}" = interactive ]; then
    tmux_start 120 40 "bash --norc --noprofile -i"
    sleep 0.5
    tmux_send "( $run )" Enter
  else
    tmux_start 120 40 "$run; sleep 60"
  fi
  wait_until '[ -s "$work/pid" ]' 10 || fail "no pid"
  tty=$(tmux_format '#{pane_tty}')
  tmux_wait_for "Hit any key to continue" 10
}

# Asks the pane for entries 0 to 7 and a status report; the answers go to
# $work/palette.
write_probe() {
  cat > "$work/probe.sh" <<EOF
saved=\$(stty -g)
stty raw -echo min 0 time 5
printf '\\033]4;0;?\\007\\033]4;1;?\\007\\033]4;2;?\\007\\033]4;3;?\\007\\033]4;4;?\\007\\033]4;5;?\\007\\033]4;6;?\\007\\033]4;7;?\\007\\033[5n'
head -c 4096 > $work/palette.part
stty "\$saved"
mv $work/palette.part $work/palette
EOF
}

# Checks the status and that the terminal's modes are as before.
finish() {
  name=$1 expected=$2
  wait_until '[ -s "$work/after" ]' 10 || { fail "$name: did not end"; return; }
  [ "$(cat "$work/rc")" = "$expected" ] || fail "$name: status $(cat "$work/rc"), not $expected"
  cmp -s "$work/before" "$work/after" || fail "$name: terminal modes changed"
  [ "$(tmux_format '#{alternate_on}')" = 0 ] || fail "$name: left on the alternate screen"
  [ "$(tmux_format '#{cursor_flag}')" = 1 ] || fail "$name: cursor left hidden"
  if [ "$display" = terminal ]; then
    wait_until '[ -s "$work/palette" ]' 10 || fail "$name: the pane's palette was not asked for"
    grep -q "$(printf '\033')\[0n" "$work/palette" || fail "$name: the pane did not answer the status report"
    ! grep -q ']4;' "$work/palette" || fail "$name: the pane's palette was left set"
  fi
  echo "ok: $name"
}

# Every signal whose default is to end the program, a recording under way:
# the terminal back, the recording complete, and the shell sees 128 + N.
extra="--record=$work/r.webp"
for pair in INT:2 TERM:15 HUP:1 QUIT:3 USR1:10 USR2:12 ALRM:14 VTALRM:26 PROF:27 XCPU:24 PWR:30; do
  signal=${pair%:*}
  start
  tmux_send a
  sleep 1.5  # the fan is being drawn
  kill -s $signal "$(cat "$work/pid")"
  finish "SIG$signal while the fan is drawn" $((128 + ${pair#*:}))
  [ -s "$work/r.webp" ] && [ ! -e "$work/r.webp.part" ] || fail "SIG$signal: the recording was not completed"
done
extra=

# Ignored at start, as under nohup: it stays ignored.
start ignoring HUP
pid=$(cat "$work/pid")
kill -s HUP "$pid"
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "SIGHUP ignored at start: the program died of it"
kill -s TERM "$pid"
finish "SIGHUP ignored at start, then SIGTERM" 143

start
kill -s INT "$(cat "$work/pid")"
finish "SIGINT at a blocking key read" 130

# The terminal taken away (tmux kill-pane): a hang-up wherever it lands, at
# a key awaited as during the fan, the recording complete; where SIGHUP was
# ignored at start, the input has ended (66). The pane's shell survives the
# hang-up (a trap of its own) to tell the status.
kill_pane() {
  name=$1 expected=$2
  rm -f "$work"/*
  ignore=
  [ "${3:-}" = ignoring ] && ignore='trap "" HUP;'
  tmux_start 120 40 "trap : HUP; sh -c '$ignore echo \$\$ > $work/pid; exec $program --display=$display --record=$work/r.gif'; echo \$? > $work/rc"
  wait_until '[ -s "$work/pid" ]' 10 || fail "$name: no pid"
  tmux_wait_for "Hit any key to continue" 10 || fail "$name: no intro"
  [ "${3:-}" = cycling ] && { tmux_send a; sleep 1.5; }
  tmux -L "$tmux_socket" kill-pane -t demo
  wait_until '[ -s "$work/rc" ]' 10 || { fail "$name: did not end"; return; }
  [ "$(cat "$work/rc")" = "$expected" ] || fail "$name: status $(cat "$work/rc"), not $expected"
  [ ! -e "$work/r.gif.part" ] || fail "$name: the recording was left as a part"
  [ "${3:-}" = cycling ] && { [ -s "$work/r.gif" ] || fail "$name: the recording was not completed"; }
  echo "ok: $name"
}
kill_pane "the pane killed at a key awaited" 129
kill_pane "the pane killed while the colours cycle" 129 cycling
kill_pane "the pane killed at a key awaited, SIGHUP ignored at start" 66 ignoring

# The break key at once while the fan is still drawn: the recording is
# shorter than the whole fan (201 frames, 2.87 s).
extra="--record=$work/r.gif"
start
tmux_send a
sleep 0.7
tmux_send C-c
finish "the break key while the fan is drawn" 130
if command -v ffprobe >/dev/null 2>&1; then
  length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/r.gif")
  awk "BEGIN { exit !($length < 2.8) }" || fail "the break key while the fan is drawn: $length s recorded, the whole fan"
fi
extra=

start interactive
tmux_send a
sleep 1
pid=$(cat "$work/pid")
kill -s TSTP "$pid"
wait_until '[ "$(ps -o stat= -p "$pid" | cut -c1)" = T ]' 5 || fail "SIGTSTP: not stopped"
wait_until '[ "$(stty -F "$tty" -g)" = "$(cat "$work/before")" ]' 5 || fail "SIGTSTP: the terminal is not given back while stopped"
kill -s CONT "$pid"
wait_until 'stty -F "$tty" | grep -q -- "-icanon"' 5 || fail "SIGCONT: raw mode not taken again"
for key in b c d; do tmux_send $key; sleep 0.5; done
sleep 1
tmux_send Enter
finish "SIGTSTP, then SIGCONT and on to the end" 13

for signal in SEGV ABRT BUS; do
  start
  tmux_send a
  sleep 1
  kill -s $signal "$(cat "$work/pid")"
  case $signal in SEGV) n=11 ;; ABRT) n=6 ;; BUS) n=7 ;; esac
  finish "SIG$signal: restored, then died of it" $((128 + n))
done

# The X server killed under the window, the keys from the terminal in raw
# mode: one line, 69, the terminal given back, the recording complete.
if [ "$display" = none ] && command -v Xvfb >/dev/null 2>&1; then
  xvfb_start 1024x768x24 "$work" || fail "Xvfb did not start"
  xvfb=$xvfb_pid
  display=window extra="--record=$work/r.webp"
  env_prefix="DISPLAY=$xvfb_display SDL_VIDEODRIVER=x11"
  start
  tmux_send a
  sleep 1
  kill "$xvfb"
  wait "$xvfb" 2>/dev/null
  finish "the display lost" 69
  [ -s "$work/r.webp" ] && [ ! -e "$work/r.webp.part" ] || fail "the display lost: the recording was not completed"
  display=none extra= env_prefix=
fi

# A reader that goes away before the last line: the write at the way out
# fails, and the terminal must still be given back.
start_piped() {
  rm -f "$work"/*
  tmux_start 120 40 \
    "stty -g > $work/before; (sh -c 'echo \$\$ > $work/pid; exec $program --display=none'; echo \$? > $work/rc) | (head -c $1 > /dev/null; echo gone > $work/reader-gone); stty -g > $work/after; sleep 60"
  wait_until '[ -s "$work/pid" ]' 10 || fail "no pid"
}
# Everything but the exit prompt is 1,099 bytes: the reader takes that and
# goes, and only then comes the last key.
start_piped 1099
sleep 0.5
for key in a b c d; do tmux_send $key; sleep 0.5; done
wait_until '[ -s "$work/reader-gone" ]' 20 || fail "a reader gone before the last line: the reader never went"
tmux_send Enter
wait_until '[ -s "$work/after" ]' 10 || fail "a reader gone before the last line: did not end"
[ "$(cat "$work/rc" 2>/dev/null)" = 141 ] || fail "a reader gone before the last line: status $(cat "$work/rc" 2>/dev/null), not 141"
cmp -s "$work/before" "$work/after" || fail "a reader gone before the last line: terminal modes changed"
echo "ok: a reader gone before the last line"

# A closed pipe ends the program quietly, with no crash signal.
status=$(sh -c "\"$program\" --speed=max --display=none --keys=a,b@400,c,d,enter 2>\"$work/err\"; echo \$? >\"$work/pipe-rc\"" | head -c 20 >/dev/null; cat "$work/pipe-rc")
[ "$status" = 141 ] || fail "closed pipe: status $status, not 141"
[ -s "$work/err" ] && fail "closed pipe: wrote to stderr: $(cat "$work/err")"
echo "ok: a closed pipe"

[ $failures -eq 0 ] || exit 1

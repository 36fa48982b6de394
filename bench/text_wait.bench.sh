#!/bin/sh
# The window while the intro's text screen waits for a key: the CPU share of
# one core the program takes over a run of 21 s, start-up included. The
# cursor blinks, so the window draws its cell's row 8.76 times a second; it
# wakes for its events and every 20 ms to look at the clock. Standard input
# is a pipe that stays open and brings nothing; the run ends with SIGTERM.
# Median of RUNS runs (default 3); SECONDS_PER_RUN (default 20) after the
# first second.
set -eu
# The CPUs it runs on: the set it was given (bench/cpus.sh).
. "$(dirname "$0")/cpus.sh"
cpus_say
build=${1:-build}
program=$build/palette-demo
cpu=$build/bench/cpu_share
runs=${RUNS:-3}
seconds=${SECONDS_PER_RUN:-20}
work=$(mktemp -d)
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

if ! command -v Xvfb >/dev/null 2>&1; then
  echo "text wait: Xvfb is not installed"
  exit 0
fi
if DISPLAY=:9999 SDL_VIDEODRIVER=x11 "$program" --display=window --keys=a </dev/null 2>&1 | grep -q "not built"; then
  echo "text wait: the program is built without the window"
  exit 0
fi
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
i=0
while [ ! -s "$work/display" ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i + 1)); done
display=:$(head -1 "$work/display")

# One run: the program under cpu_share, its standard input a FIFO held open
# by a sleeping writer, ended by SIGTERM to the program alone.
run() {
  fifo=$work/keys.$1
  mkfifo "$fifo"
  sleep $((seconds + 5)) >"$fifo" &
  writer=$!
  DISPLAY=$display SDL_VIDEODRIVER=x11 "$cpu" -o "$work/cpu.$1" "$program" --display=window <"$fifo" >/dev/null &
  share=$!
  sleep 1
  child=$(ps -o pid= --ppid "$share" | tr -d ' ')
  sleep "$seconds"
  [ -n "$child" ] && kill -TERM "$child"
  wait "$share" || true
  kill "$writer" 2>/dev/null || true
}

i=1
while [ $i -le "$runs" ]; do
  run $i
  i=$((i + 1))
done
share=$(cat "$work"/cpu.* | awk '{ print $3 }' | median)
printf 'window, text screen waiting for a key: cpu %s%% of one core (aim under 1%%), median of %s runs of %s s\n' \
  "$share" "$runs" "$((seconds + 1))"

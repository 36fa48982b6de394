#!/bin/sh
# The displays over 10 s of real time (the intro key at frame 0, the break
# key at frame 701: the fan, then the cycling): the CPU share of one core
# each display takes; the bytes per second a 160x50 terminal is sent while
# the colours cycle; the mean retrace period against 1/70.0863 s; the worst
# lateness of a frame shown. Medians of RUNS runs (default 3).
set -eu
build=${1:-build}
program=$build/palette-demo
cpu=$build/bench/cpu_share
runs=${RUNS:-3}
keys=--keys=enter@0,ctrl-c@701
. "$(dirname "$0")/../tests/support/tmux.sh"
work=$(mktemp -d)
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  tmux_kill
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# One run's timing file: mean period (us) from frame 70 on (start-up and a
# window opening left out), worst and median lateness of a shown frame (ms),
# bytes per second from frame 330 on (the fan is done).
timing() {
  late=$(awk '$4 > 0 { print ($4 - $2) / 1e6 }' "$1" | median)
  awk -v late="$late" '
    $1 == 70 { first_ended = $3; first_frame = $1 }
    { last_ended = $3; last_frame = $1
      if ($4 > 0 && ($4 - $2) / 1e6 > worst) worst = ($4 - $2) / 1e6
      if ($1 >= 330) { if (!from) from = $3; bytes += $5; to = $3 } }
    END {
      period = (last_ended - first_ended) / (last_frame - first_frame) / 1e3
      printf "%.3f %.3f %s %.0f\n", period, worst, late, (to > from ? bytes / ((to - from) / 1e9) : 0)
    }' "$1"
}

# Waits up to 30 s for a file to appear.
await() {
  awaited=$1
  wait_until '[ -s "$awaited" ]' 30
}

run_none() {
  PALETTE_DEMO_TIMING=$work/time.$1 "$cpu" -o "$work/cpu.$1" "$program" --display=none "$keys" >/dev/null
}

run_terminal() {
  tmux_start 160 50 \
    "COLORTERM=truecolor PALETTE_DEMO_TIMING=$work/time.$1 $cpu -o $work/cpu.$1 $program --display=terminal $keys"
  await "$work/cpu.$1" || echo "terminal run $1 did not finish" >&2
  tmux_kill
}

run_window() {
  DISPLAY=$display SDL_VIDEODRIVER=x11 PALETTE_DEMO_TIMING=$work/time.$1 \
    "$cpu" -o "$work/cpu.$1" "$program" --display=window "$keys" </dev/null >/dev/null
}

measure() {
  name=$1
  rm -f "$work"/cpu.* "$work"/time.*
  i=1
  while [ $i -le "$runs" ]; do
    "run_$name" $i
    i=$((i + 1))
  done
  cpu_share=$(cat "$work"/cpu.* | awk '{ print $3 }' | median)
  for f in "$work"/time.*; do timing "$f"; done >"$work/figures"
  period=$(awk '{ print $1 }' "$work/figures" | median)
  worst=$(awk '{ print $2 }' "$work/figures" | sort -g | tail -1)
  late=$(awk '{ print $3 }' "$work/figures" | median)
  rate=$(awk '{ print $4 }' "$work/figures" | median)
  printf '%-9s cpu %6s%%  retrace period %s us (ideal %s, %+.4f%%)' "$name" "$cpu_share" "$period" \
    "$(awk 'BEGIN { printf "%.3f", 1e6 / 70.0863 }')" "$(awk -v p="$period" 'BEGIN { print (p * 70.0863 / 1e6 - 1) * 100 }')"
  [ "$name" != none ] && printf '  shown late: median %s ms, worst %s ms' "$late" "$worst"
  [ "$name" = terminal ] && printf '  %s bytes/s at 160x50' "$rate"
  echo
}

echo "10 s real time per run, median of $runs runs"
measure none
if command -v tmux >/dev/null 2>&1; then measure terminal; else echo "terminal: tmux is not installed"; fi
if ! DISPLAY=:9999 SDL_VIDEODRIVER=x11 "$program" --display=window --keys=a </dev/null 2>&1 | grep -q "not built"; then
  built=yes
else
  built=no
fi
if command -v Xvfb >/dev/null 2>&1 && [ $built = yes ]; then
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
  xvfb=$!
  await "$work/display"
  display=:$(head -1 "$work/display")
  measure window
else
  echo "window: Xvfb is not installed, or the program is built without the window"
fi

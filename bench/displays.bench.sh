#!/bin/sh
# The displays over 10 s of real time (the intro key at frame 0, the break
# key at frame 701: the fan, then the cycling): the CPU share of one core
# each display takes, the mean retrace period against 1/70.0863 s, the
# lateness of a shown frame (from its retrace to the end of its write or
# window update). The terminal display in each of its colour modes, in a
# tmux of 160x50 and of 320x100 cells: the bytes per second it is sent while
# the colours cycle (from frame 330 on, the fan done); then the same for
# 12 s through a relay that carries only 1 MB/s to the terminal: the frames
# shown per second and their lag (from a frame's retrace to its last byte
# passing the relay), from frame 70 on. Last, what the palette query costs
# at start: the whole demonstration at --speed=max in each mode, and in a
# terminal that never answers. Then the window on Xvfb, and the terminal
# display in an xterm of 160x50 cells there: the CPU that the program, xterm
# and the X server each take, per colour mode and as `auto` chooses
# (REFERENCE=PROGRAM adds another build's choice). Medians of RUNS runs
# (default 3).
set -eu
# The CPUs it runs on: the set it was given (bench/cpus.sh).
. "$(dirname "$0")/cpus.sh"
cpus_say
build=${1:-build}
program=$build/palette-demo
cpu=$build/bench/cpu_share
relay=$build/bench/relay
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

# One relayed run: its timing file and the relay's log of updates passed;
# the k-th update passed is the k-th frame shown. Frames shown per second
# from frame 70 on, and the median of their lags (ms), on one line.
relayed() {
  awk '$4 > 0 && $5 > 0 { print $1, $2 }' "$1" | paste -d ' ' - "$2" | awk -v lags="$work/lags" '
    NF == 3 && $1 >= 70 { n++; if (!first) first = $3; last = $3; print ($3 - $2) / 1e6 > lags }
    END { printf "%.1f ", (last > first ? (n - 1) / ((last - first) / 1e9) : 0) }'
  median <"$work/lags"
  rm -f "$work/lags"
}

# Waits up to 60 s for a file to appear.
await() {
  awaited=$1
  wait_until '[ -s "$awaited" ]' 60
}

run_none() {
  PALETTE_DEMO_TIMING=$work/time.$1 "$cpu" -o "$work/cpu.$1" "$program" --display=none "$keys" >/dev/null
}

run_window() {
  DISPLAY=$display SDL_VIDEODRIVER=x11 PALETTE_DEMO_TIMING=$work/time.$1 \
    "$cpu" -o "$work/cpu.$1" "$program" --display=window "$keys" </dev/null >/dev/null
}

# run_terminal MODE COLUMNS ROWS RUN: in a tmux of that size, directly.
run_terminal() {
  tmux_start "$2" "$3" \
    "COLORTERM=truecolor PALETTE_DEMO_TIMING=$work/time.$4 $cpu -o $work/cpu.$4 $program --display=terminal --terminal-colours=$1 $keys"
  await "$work/cpu.$4" || echo "terminal run $4 ($1, $2x$3) did not finish" >&2
  tmux_kill
}

# run_relayed MODE COLUMNS ROWS RUN: the same for 12 s through the relay; a
# mode the link cannot carry slows the fan down, so the runs are cut short.
run_relayed() {
  tmux_start "$2" "$3" \
    "$relay -r 1000000 -t 12 -o $work/relay.$4 -- sh -c 'COLORTERM=truecolor PALETTE_DEMO_TIMING=$work/time.$4 exec $program --display=terminal --terminal-colours=$1 $keys'"
  await "$work/relay.$4" || echo "relayed run $4 ($1, $2x$3) did not finish" >&2
  tmux_kill
}

runs() {
  rm -f "$work"/cpu.* "$work"/time.* "$work"/relay.*
  run=1
  while [ $run -le "$runs" ]; do
    "$@" $run
    run=$((run + 1))
  done
}

figures() {
  cpu_share=$(cat "$work"/cpu.* | awk '{ print $3 }' | median)
  for f in "$work"/time.*; do timing "$f"; done >"$work/figures"
  period=$(awk '{ print $1 }' "$work/figures" | median)
  worst=$(awk '{ print $2 }' "$work/figures" | sort -g | tail -1)
  late=$(awk '{ print $3 }' "$work/figures" | median)
  rate=$(awk '{ print $4 }' "$work/figures" | median)
}

measure() {
  name=$1
  runs "run_$name"
  figures
  printf '%-9s cpu %6s%%  retrace period %s us (ideal %s, %+.4f%%)' "$name" "$cpu_share" "$period" \
    "$(awk 'BEGIN { printf "%.3f", 1e6 / 70.0863 }')" "$(awk -v p="$period" 'BEGIN { print (p * 70.0863 / 1e6 - 1) * 100 }')"
  [ "$name" != none ] && printf '  shown late: median %.2f ms, worst %.1f ms' "$late" "$worst"
  echo
}

# measure_terminal MODE COLUMNS ROWS
measure_terminal() {
  runs run_terminal "$@"
  figures
  printf 'terminal %-9s %7s  cpu %6s%%  sent %7.1f KB/s  shown late: median %.2f ms, worst %.1f ms' "$1" "$2x$3" \
    "$cpu_share" "$(awk -v r="$rate" 'BEGIN { print r / 1000 }')" "$late" "$worst"
  runs run_relayed "$@"
  for f in "$work"/time.*; do relayed "$f" "$work/relay.${f##*.}"; done >"$work/relayed"
  printf '  | through 1 MB/s: %s frames/s, lag median %.1f ms\n' "$(awk '{ print $1 }' "$work/relayed" | median)" \
    "$(awk '{ print $2 }' "$work/relayed" | median)"
}

# run_start MODE TERMINAL RUN: the whole demonstration at --speed=max in a
# 160x50 tmux; TERMINAL `silent` puts it behind a relay that passes nothing
# back, a terminal that never answers.
run_start() {
  command="$cpu -o $work/cpu.$3 $program --display=terminal --terminal-colours=$1 --speed=max --keys=a,b@400,c,d,enter"
  [ "$2" = silent ] && command="$relay -s -r 1e9 -- sh -c '$command'"
  tmux_start 160 50 "$command"
  await "$work/cpu.$3" || echo "start run $3 ($1, $2) did not finish" >&2
  tmux_kill
}

measure_start() {
  rm -f "$work"/cpu.*
  start_run=1
  while [ $start_run -le $((runs * 3)) ]; do
    run_start "$1" "$2" $start_run
    start_run=$((start_run + 1))
  done
  printf '  %-9s %-9s %6.1f ms\n' "$1" "$2" "$(cat "$work"/cpu.* | awk '{ print $2 * 1000 }' | median)"
}

echo "10 s real time per run, median of $runs runs"
measure none
if command -v tmux >/dev/null 2>&1; then
  for size in "160 50" "320 100"; do
    for mode in truecolor 256 palette; do measure_terminal $mode $size; done
  done
  echo "the whole demonstration at --speed=max in a 160x50 tmux, median of $((runs * 3)) runs:"
  measure_start truecolor answering
  measure_start palette answering
  measure_start auto answering
  measure_start auto silent
else
  echo "terminal: tmux is not installed"
fi
# run_xterm MODE RUN: the same 10 s in an xterm of 160x50 cells on the
# benchmark's Xvfb, which runs nothing else meanwhile. The program's CPU
# from its own cpu_share; xterm's, that of xterm and its children less the
# program's; the X server's, its ticks in /proc over the run.
run_xterm() {
  colour_term=""
  [ "$1" = truecolor ] && colour_term="COLORTERM=truecolor"
  server_before=$(awk '{ print $14 + $15 }' "/proc/$xvfb/stat")
  DISPLAY=$display "$cpu" -o "$work/outer.$2" xterm -geometry 160x50+0+0 -e sh -c \
    "env -u COLORTERM $colour_term PALETTE_DEMO_TIMING=$work/time.$2 $cpu -o $work/cpu.$2 $program --display=terminal --terminal-colours=$1 $keys" 2>/dev/null
  server_after=$(awk '{ print $14 + $15 }' "/proc/$xvfb/stat")
  tick=$(getconf CLK_TCK)
  awk -v server="$((server_after - server_before))" -v tick="$tick" '
    FNR == 1 && NR == 1 { program = $1; program_share = $3 }
    FNR == 1 && NR == 2 { printf "%.2f %.2f %.2f\n", program_share, 100 * ($1 - program) / $2, 100 * server / tick / $2 }
  ' "$work/cpu.$2" "$work/outer.$2" >"$work/sides.$2"
}

measure_xterm() {
  runs run_xterm "$1"
  rm -f "$work/sides"
  cat "$work"/sides.* >"$work/sides"
  rm -f "$work"/sides.*
  program_share=$(awk '{ print $1 }' "$work/sides" | median)
  xterm_share=$(awk '{ print $2 }' "$work/sides" | median)
  server_share=$(awk '{ print $3 }' "$work/sides" | median)
  figures
  printf 'xterm %-9s  program %6.2f%%  xterm %6.2f%%  X server %6.2f%%  whole %6.2f%%  sent %7.1f KB/s\n' "$1" \
    "$program_share" "$xterm_share" "$server_share" \
    "$(awk -v a="$program_share" -v b="$xterm_share" -v c="$server_share" 'BEGIN { print a + b + c }')" \
    "$(awk -v r="$rate" 'BEGIN { print r / 1000 }')"
}

if ! DISPLAY=:9999 SDL_VIDEODRIVER=x11 "$program" --display=window --keys=a </dev/null 2>&1 | grep -q "not built"; then
  built=yes
else
  built=no
fi
if command -v Xvfb >/dev/null 2>&1; then
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
  xvfb=$!
  await "$work/display"
  display=:$(head -1 "$work/display")
  if [ $built = yes ]; then
    measure window
  else
    echo "window: the program is built without the window"
  fi
  if command -v xterm >/dev/null 2>&1; then
    echo "the terminal display in xterm, 160x50 cells, on Xvfb: CPU of one core each side takes, median of $runs runs"
    for mode in ${XTERM_MODES:-truecolor 256 palette auto}; do measure_xterm "$mode"; done
    # REFERENCE=PROGRAM: another build's choice in xterm beside this one's.
    if [ -n "${REFERENCE:-}" ]; then
      this_program=$program
      program=$REFERENCE
      printf 'reference: '
      measure_xterm auto
      program=$this_program
    fi
  else
    echo "xterm: not installed"
  fi
else
  echo "window and xterm: Xvfb is not installed"
fi

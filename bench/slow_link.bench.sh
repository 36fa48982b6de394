#!/bin/sh
# The whole demonstration in real time behind a slow link: the program in
# the pseudo-terminal of the relay (bench/relay.cpp), which passes its output
# on to a 160x50 tmux at no more than RATE bytes a second (default 300,000,
# a slow SSH link). The keys are scripted at frames 0, 700, 900, 1000 and
# 1100, so a run that keeps the VGA's time takes 1101 frames, 15.7 s. Per
# colour mode: the run's real time, the frames that reached the terminal
# (synchronized updates leaving the relay), and how much of the fan frame
# 150 shows (pixels drawn against the same frame without a display).
# REFERENCE=OTHER/palette-demo runs another build in turns with this one,
# side by side. Medians of RUNS runs (default 3).
set -eu
build=${1:-build}
program=$build/palette-demo
relay=$build/bench/relay
rate=${RATE:-300000}
runs=${RUNS:-3}
keys=--keys=enter@0,b@700,c@900,d@1000,e@1100
. "$(dirname "$0")/../tests/support/tmux.sh"
command -v tmux >/dev/null 2>&1 || { echo "slow link: tmux is not installed"; exit 0; }
work=$(mktemp -d)
trap 'tmux_kill; rm -rf "$work"' EXIT INT TERM

median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Pixels of a snapshot (an indexed PNG, its rows stored unfiltered) that
# are not index 0.
drawn() {
  python3 - "$1" <<'EOF'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
at, idat, width = 8, b"", 0
while at < len(data):
    size, kind = struct.unpack(">I4s", data[at:at + 8])
    body = data[at + 8:at + 8 + size]
    if kind == b"IHDR":
        width = struct.unpack(">I", body[:4])[0]
    if kind == b"IDAT":
        idat += body
    at += 12 + size
raw = zlib.decompress(idat)
rows = [raw[r * (width + 1):(r + 1) * (width + 1)] for r in range(len(raw) // (width + 1))]
if any(row[0] != 0 for row in rows):
    sys.exit("filtered rows")
print(sum(1 for row in rows for b in row[1:] if b))
EOF
}

# run PROGRAM MODE RUN: one run; its figures go to $work/figures.MODE.PROGRAM_TAG
run() {
  out=$work/run.$3
  rm -rf "$out"
  mkdir -p "$out"
  tmux_start 160 50 "s=\$(date +%s%N); $relay -r $rate -o $out/relay -- sh -c 'COLORTERM=truecolor exec $1 --display=terminal --terminal-colours=$2 $keys --snapshot=150:$out/f150.png'; echo \$((\$(date +%s%N) - s)) > $out/ns"
  wait_until '[ -s "$out/ns" ]' 180 || { echo "$2 run $3 did not finish" >&2; tmux_kill; return; }
  tmux_kill
  printf '%s %s %s\n' "$(awk '{ print $1 / 1e9 }' "$out/ns")" "$(wc -l <"$out/relay")" "$(drawn "$out/f150.png")"
}

"$program" --display=none --speed=max "$keys" --snapshot=150:"$work/headless.png" >/dev/null || true
headless=$(drawn "$work/headless.png")

# measure MODE: each program RUNS times, in turns.
measure() {
  rm -f "$work"/figures.*
  n=1
  while [ $n -le "$runs" ]; do
    run "$program" "$1" "$n" >>"$work/figures.this"
    [ -n "${REFERENCE:-}" ] && run "$REFERENCE" "$1" "$n" >>"$work/figures.reference"
    n=$((n + 1))
  done
  for who in this reference; do
    [ -s "$work/figures.$who" ] || continue
    printf '  %-9s %-9s run %6.1f s  frames shown %5s  fan at frame 150: %5.1f%%\n' "$1" "$who" \
      "$(awk '{ print $1 }' "$work/figures.$who" | median)" "$(awk '{ print $2 }' "$work/figures.$who" | median)" \
      "$(awk -v h="$headless" '{ print $3 * 100 / h }' "$work/figures.$who" | median)"
  done
}

echo "the whole demonstration behind a link of $rate bytes/s, 160x50 cells, median of $runs runs (15.7 s keeps time):"
for mode in truecolor 256 palette; do measure $mode; done

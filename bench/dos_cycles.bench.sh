#!/bin/sh
# PALDEMO.COM in DOSBox: on the x87 path and on the integer path (NO87 set),
# every frame of the fan, the cycling and both fades against the host
# build's at `cycles=fixed 2500`, a sixth below DOSBox's default speed, then
# the lowest `cycles=fixed N` at which they all still equal it, and the
# .COM's size. Each speed is one run in DOSBox with its video recorded
# (about 15 s); the range is halved down to 100 cycles.
set -eu
# The CPUs it runs on: the set it was given (bench/cpus.sh).
. "$(dirname "$0")/cpus.sh"
cpus_say
build=${1:-build}
com=$build/dos/PALDEMO.COM
if [ ! -f "$com" ]; then
  echo "dos cycles: $com is not built (make dos BUILD=$build)"
  exit 0
fi
python3 bench/dos_cycles.py --host "$build/palette-demo" --com "$com" --low 1000 --high 2500 | grep -v '^dosbox-test'
python3 bench/dos_cycles.py --host "$build/palette-demo" --com "$com" --low 1000 --high 2500 --no87 | grep -v '^dosbox-test'

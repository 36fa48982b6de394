#!/bin/sh
# PALDEMO.COM in DOSBox: the lowest `cycles=fixed N` at which every frame of
# the fan, the cycling and both fades equals the host build's, on the x87
# path and on the integer path (NO87 set), and the .COM's size. Each speed
# is one run in DOSBox with its video recorded (about 25 s); the range is
# halved down to 100 cycles.
set -eu
build=${1:-build}
com=$build/dos/PALDEMO.COM
if [ ! -f "$com" ]; then
  echo "dos cycles: $com is not built (make dos BUILD=$build)"
  exit 0
fi
python3 bench/dos_cycles.py --host "$build/palette-demo" --com "$com" --low 1000 --high 8000 | grep -v '^dosbox-test'
python3 bench/dos_cycles.py --host "$build/palette-demo" --com "$com" --low 1000 --high 8000 --no87 | grep -v '^dosbox-test'

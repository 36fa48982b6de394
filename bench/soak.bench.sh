#!/bin/sh
# Soak: 1,000,000 frames of colour cycling at maximum speed, in process and
# as the whole program (its peak memory against a short run's).
set -eu
# The CPUs it runs on: the set it was given (bench/cpus.sh).
. "$(dirname "$0")/cpus.sh"
cpus_say
build=${1:-build}
"$build/bench/soak"
echo "whole program, keys at frames 0 and 1,000,000, then to the end:"
python3 bench/measure.py cpu -- "$build/palette-demo" --speed=max --display=none --keys=a,b@1000000,c,d,enter
python3 - "$build/palette-demo" <<'PY'
import os, subprocess, sys
def peak(keys):
    p = subprocess.Popen([sys.argv[1], "--speed=max", "--display=none", "--keys=" + keys],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return os.wait4(p.pid, 0)[2].ru_maxrss
print(f"peak resident memory: {peak('a,b@400,c,d,enter')} KiB for 400 frames, "
      f"{peak('a,b@1000000,c,d,enter')} KiB for 1,000,000 frames")
PY

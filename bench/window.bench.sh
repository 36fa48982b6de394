#!/bin/sh
# The window while the colours cycle, beside DOSBox showing PALDEMO.COM (make
# dos) and, with BEFORE=DIR, beside another build of the program: CPU by
# window size, lateness of the frames shown, a profile's top five
# (bench/window.py).
set -eu
# The CPUs it runs on: the set it was given (bench/cpus.sh).
. "$(dirname "$0")/cpus.sh"
cpus_say
exec python3 "$(dirname "$0")/window.py" "${1:-build}"

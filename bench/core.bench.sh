#!/bin/sh
# The demonstration itself: the whole run at maximum speed, and the CPU that
# waiting for the retrace costs in real time.
set -eu
# The CPUs it runs on: the set it was given (bench/cpus.sh).
. "$(dirname "$0")/cpus.sh"
cpus_say
program=${1:-build}/palette-demo
keys="--keys=a,b@400,c@600,d@700,enter@800"

echo "whole demo, --speed=max --display=none, keys at frames 0, 400, 600, 700, 800 (801 frames):"
out=$(python3 bench/measure.py repeat 31 -- "$program" --speed=max --display=none "$keys")
echo "$out" | grep -v '^median_ms='
median=$(echo "$out" | sed -n 's/^median_ms=//p')
python3 -c "print(f'per emulated frame: {float(\"$median\") * 1000 / 801:.2f} us')"

# Start-up: --version, and a headless run that shows the intro and meets the
# end of its input, beside a process that does nothing (what starting any
# process costs here). REFERENCE=PROGRAM measures another build in turns
# with this one.
echo "start-up, median of 31 runs (wall time of the process):"
printf '  %-28s %s ms\n' "true (any process)" "$(python3 bench/measure.py repeat 31 -- true | sed -n 's/^median_ms=//p')"
for args in "--version" "--display=none --speed=max" "--speed=max --display=none $keys"; do
  if [ -n "${REFERENCE:-}" ]; then
    # shellcheck disable=SC2086
    label=$args
    [ "$args" = "--speed=max --display=none $keys" ] && label="the whole demonstration"
    printf '  %-28s %s\n' "$label" "$(python3 bench/measure.py pair 31 -- "$program" $args -- "$REFERENCE" $args)"
  elif [ "$args" != "--speed=max --display=none $keys" ]; then
    # shellcheck disable=SC2086
    printf '  %-28s %s ms\n' "$args" "$(python3 bench/measure.py repeat 31 -- "$program" $args | sed -n 's/^median_ms=//p')"
  fi
done

"${1:-build}/bench/retrace"
echo "real time, --display=none, 10 s: the fan, then the colours cycling until frame 701:"
python3 bench/measure.py cpu -- "$program" --display=none --keys=a,b@701

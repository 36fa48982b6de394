#!/bin/sh
# Going to a frame of a run: the frames 10, 100, 330, 400, 700, 800 and back
# to 10, and the ends of runs left cycling for minutes (bench/seek.cpp). One
# thread, on the CPU set it is started with.
set -eu
echo "seek: on CPUs $(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)"
"${1:-build}/bench/seek"

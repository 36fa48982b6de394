#!/bin/sh
# Going to a frame of a run: the frames 10, 100, 330, 400, 700, 800 and back
# to 10, and the ends of runs left cycling for minutes (bench/seek.cpp).
set -eu
"${1:-build}/bench/seek"

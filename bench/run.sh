#!/bin/sh
# Runs every benchmark; figures go to standard output.
set -eu
build=${1:-build}
for script in bench/*.bench.sh; do
  [ -e "$script" ] || continue
  echo "== $script"
  sh "$script" "$build"
done

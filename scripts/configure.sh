#!/bin/sh
# Runs cmake's configure step with the arguments given and shows only what
# the build says of itself (which parts are in, and why one is out); all of
# cmake's output when it fails.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if cmake --log-level=NOTICE "$@" >"$log" 2>&1; then
  grep -v -e '^-- ' -e '^$' "$log"
  exit 0
fi
status=$?
cat "$log"
exit $status

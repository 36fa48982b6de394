#!/bin/sh
# valgrind's memcheck over a whole headless run: no errors and no leaks.
#   valgrind_test.sh PROGRAM
# Exits 77 (skipped) where valgrind cannot be had.
set -u
command -v valgrind >/dev/null 2>&1 || { echo "valgrind is not installed: skipped"; exit 77; }
log=$(mktemp)
trap 'rm -f "$log"' EXIT
valgrind --tool=memcheck --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect \
  --log-file="$log" "$1" --speed=max --display=none --keys=a,b@400,c@600,d@700,enter@800 >/dev/null
status=$?
grep -E 'ERROR SUMMARY|definitely lost|indirectly lost' "$log"
[ $status -eq 13 ] || { cat "$log"; echo "status $status, not 13"; exit 1; }

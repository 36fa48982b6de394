#!/bin/sh
# Runs each fuzz target for SECONDS. The inputs kept under
# tests/fuzz-regressions seed it, and any input that makes a target fail is
# written there too (failure-*), where the regression test picks it up.
#   run.sh BUILD_DIR SECONDS
set -u
build=$1
seconds=$2
status=0
for target in key_decoder key_script command_line terminal_answers; do
  kept=tests/fuzz-regressions/$target
  corpus=$(mktemp -d)
  # The terminal's answers, SUB and CAN among their bytes.
  dict=
  case $target in key_decoder | terminal_answers) dict=-dict=fuzz/terminal.dict ;; esac
  echo "== $target, ${seconds} s"
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=2048 $dict \
    -artifact_prefix="$kept/failure-" "$corpus" "$kept" 2>&1 |
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|==.*ERROR|SUMMARY|Test unit written)|runtime error' || true
  [ -z "$(find "$kept" -name 'failure-*' -newer "$corpus")" ] || { echo "$target: a failing input was kept in $kept"; status=1; }
  rm -rf "$corpus"
done
exit $status

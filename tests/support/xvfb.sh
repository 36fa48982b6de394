# A private X screen for the shell tests, as tests/support/xvfb.cpp gives the
# C++ ones: Xvfb with -displayfd, on the first free display, or on the first
# free one of PALETTE_DEMO_TEST_DISPLAY=N or N-M where that is set.
# Source it from a folder of tests/:  . "$(dirname "$0")/../support/xvfb.sh"
#
#   xvfb_start SCREEN FOLDER   e.g. 1024x768x24; sets xvfb_pid and xvfb_display
#                              (":N"); status 1 if no server started
#
# Callers kill "$xvfb_pid" when done.

xvfb_pid=""
xvfb_display=""

# One server, on display $1 (empty: the first free one); FOLDER/x-number
# receives its number.
xvfb_try() {
  rm -f "$3/x-number"
  if [ -n "$1" ]; then
    Xvfb ":$1" -displayfd 3 -screen 0 "$2" -nolisten tcp 3>"$3/x-number" >/dev/null 2>&1 &
  else
    Xvfb -displayfd 3 -screen 0 "$2" -nolisten tcp 3>"$3/x-number" >/dev/null 2>&1 &
  fi
  xvfb_pid=$!
  tries=150
  while [ ! -s "$3/x-number" ] && kill -0 "$xvfb_pid" 2>/dev/null && [ "$tries" -gt 0 ]; do
    sleep 0.1
    tries=$((tries - 1))
  done
  if [ -s "$3/x-number" ]; then
    xvfb_display=":$(cat "$3/x-number")"
    rm -f "$3/x-number"
    return 0
  fi
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=""
  return 1
}

xvfb_start() {
  wanted=${PALETTE_DEMO_TEST_DISPLAY:-}
  if [ -z "$wanted" ]; then
    xvfb_try "" "$1" "$2"
    return
  fi
  first=${wanted%%-*}
  last=${wanted#*-}
  case "$first$last" in
    '' | *[!0-9]*)
      echo "PALETTE_DEMO_TEST_DISPLAY=$wanted: not N or N-M" >&2
      return 1
      ;;
  esac
  n=$first
  while [ "$n" -le "$last" ]; do
    xvfb_try "$n" "$1" "$2" && return 0
    n=$((n + 1))
  done
  return 1
}

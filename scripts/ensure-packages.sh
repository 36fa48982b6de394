#!/bin/sh
# Installs the Debian packages named on the command line that are missing.
#   ensure-packages.sh [--optional] PACKAGE...
# Needs root or password-less sudo. Required packages that cannot be
# installed end the script with status 1; optional ones are named and skipped,
# with apt-get's reason. Where another apt-get or dpkg holds the package lock
# (as unattended upgrades do on a new machine's first boot), apt-get waits
# for it up to PALETTE_DEMO_APT_LOCK_WAIT seconds (default 600) first.
optional=no
if [ "$1" = "--optional" ]; then optional=yes; shift; fi

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "palette-demo: cannot check for Debian packages here (no dpkg); going on: make sure these are installed: $*" >&2
  exit 0
fi

missing=""
for package in "$@"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing="$missing $package"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" = 0 ]; then
  as_root=""
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  as_root="sudo -n"
else
  as_root="none"
fi

lock_wait=${PALETTE_DEMO_APT_LOCK_WAIT:-600}
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
apt_get() {
  $as_root apt-get -o DPkg::Lock::Timeout="$lock_wait" "$@" >/dev/null 2>>"$errors"
}
# apt-get update takes the lists' lock without waiting for it: try again
# every 5 seconds while another holds it.
apt_get_update() {
  waited=0
  until apt_get update; do
    tail -n 3 "$errors" | grep -q 'Could not get lock' && [ "$waited" -lt "$lock_wait" ] || return 1
    sleep 5
    waited=$((waited + 5))
  done
}
# apt-get's last error, for the message that something could not be had.
why() {
  reason=$(grep '^E: ' "$errors" | tail -n 1)
  [ -n "$reason" ] && printf ' (apt-get: %s)' "${reason#E: }"
}

if [ "$as_root" != "none" ]; then
  echo "palette-demo: installing$missing" >&2
  export DEBIAN_FRONTEND=noninteractive
  if apt_get install -y --no-install-recommends $missing ||
     { apt_get_update && apt_get install -y --no-install-recommends $missing; }; then
    exit 0
  fi
fi

if [ "$optional" = yes ]; then
  # One that cannot be had must not keep the others out.
  failed=""
  for package in $missing; do
    [ "$as_root" != "none" ] && apt_get install -y --no-install-recommends "$package" || failed="$failed $package"
  done
  [ -n "$failed" ] && echo "palette-demo: could not install$failed$(why); going on without what needs them" >&2
  exit 0
fi
echo "palette-demo: please install these Debian packages:$missing$(why)" >&2
exit 1

#!/bin/sh
# Installs the Debian packages named on the command line that are missing.
#   ensure-packages.sh [--optional] PACKAGE...
# Needs root or password-less sudo. Required packages that cannot be
# installed end the script with status 1; optional ones are named and skipped.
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

if [ "$as_root" != "none" ]; then
  echo "palette-demo: installing$missing" >&2
  export DEBIAN_FRONTEND=noninteractive
  if $as_root apt-get install -y --no-install-recommends $missing >/dev/null 2>&1 ||
     { $as_root apt-get update >/dev/null 2>&1 &&
       $as_root apt-get install -y --no-install-recommends $missing >/dev/null 2>&1; }; then
    exit 0
  fi
fi

if [ "$optional" = yes ]; then
  # One that cannot be had must not keep the others out.
  failed=""
  for package in $missing; do
    [ "$as_root" != "none" ] && $as_root apt-get install -y --no-install-recommends "$package" >/dev/null 2>&1 ||
      failed="$failed $package"
  done
  [ -n "$failed" ] && echo "palette-demo: could not install$failed; going on without what needs them" >&2
  exit 0
fi
echo "palette-demo: please install these Debian packages:$missing" >&2
exit 1

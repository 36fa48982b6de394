#!/bin/sh
# Installs npm packages into FOLDER/node_modules where they are missing.
#   ensure-node-modules.sh FOLDER NAME@VERSION...
# Node and npm come from Debian (nodejs, npm) where they are missing. Where
# a package cannot be had, this says so and goes on: the tests that need it
# then skip.
folder=$1
shift
here=$(dirname "$0")

if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  sh "$here/ensure-packages.sh" --optional nodejs npm
fi
if ! command -v npm >/dev/null 2>&1; then
  echo "palette-demo: npm is missing; going on without $*" >&2
  exit 0
fi

missing=""
for package in "$@"; do
  name=${package%@*}
  version=${package##*@}
  installed=$(sed -n 's/^ *"version": *"\([^"]*\)".*/\1/p' "$folder/node_modules/$name/package.json" 2>/dev/null | head -n 1)
  [ "$installed" = "$version" ] || missing="$missing $package"
done
[ -z "$missing" ] && exit 0

mkdir -p "$folder"
echo "palette-demo: installing$missing from npm into $folder" >&2
# No browser download: the tests drive Debian's chromium and Firefox ESR.
# Every package is named, not only the missing ones: npm install --no-save
# removes from the folder whatever the command does not name.
if ! PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm install --prefix "$folder" --no-audit --no-fund --no-save \
     "$@" >/dev/null 2>&1; then
  echo "palette-demo: could not install$missing; going on without what needs them" >&2
fi
exit 0

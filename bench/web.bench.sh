#!/bin/sh
# The web page's CPU while the colours cycle and its load to first picture
# (bench/web.bench.mjs); skipped where the page or playwright-core is not
# built (make web, make test). PALETTE_DEMO_WEB_BEFORE may name the site
# folder of an earlier build, measured in the same runs beside it.
build=${1:-build}
# The CPUs it runs on: the set it was given (bench/cpus.sh).
. "$(dirname "$0")/cpus.sh"
cpus_say
if [ ! -f "$build/web/index.html" ] || [ ! -d "$build/node/node_modules/playwright-core" ] ||
   [ ! -x /usr/bin/chromium ]; then
  echo "web: skipped (needs make web, chromium and playwright-core in $build/node (make test-deps))"
  exit 0
fi
sh scripts/web-size.sh "$build/web"
node bench/web.bench.mjs "$build/web" "$build/node/node_modules" 5 ${PALETTE_DEMO_WEB_BEFORE:+"$PALETTE_DEMO_WEB_BEFORE"}

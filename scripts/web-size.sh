#!/bin/sh
# What the web page loads: each file's size, the total, and the total
# compressed by gzip -9 as a server would send it.
#   web-size.sh FOLDER
cd "$1" || exit 1
total=0
gzipped=0
# index.html, the page's scripts (every .js but the program's) and the program.
for file in index.html $(ls *.js | grep -v '^palette-demo\.js$') palette-demo.js palette-demo.wasm; do
  size=$(wc -c < "$file")
  packed=$(gzip -9 -c "$file" | wc -c)
  total=$((total + size))
  gzipped=$((gzipped + packed))
  printf '  %-18s %7d bytes, %6d gzipped\n' "$file" "$size" "$packed"
done
printf '%s: the page loads %d bytes (%d KB), %d gzipped\n' "$1" "$total" $(((total + 1023) / 1024)) "$gzipped"

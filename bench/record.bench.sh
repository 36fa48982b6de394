#!/bin/sh
# Recording: the whole demonstration at maximum speed written to each format,
# its time against the same run without recording, and the file sizes. Aims
# for the videos: under 3 s each, the .mp4 under 8 MB. Then the whole program,
# text screens included, and the README's picture.
set -eu
program=${1:-build}/palette-demo
keys="--keys=a,b@400,c@600,d@700,enter@800"
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
# The machine may be shared: each measurement says the load it started at,
# and the runs pinned to fewer cores take them from the set this script was
# given.
load() { cut -d' ' -f1 /proc/loadavg 2>/dev/null || echo unknown; }
. "$(dirname "$0")/cpus.sh"
cpus_say
# on_cores N: the first N CPUs of the set and how many that is, for a line.
on_cores() {
  set -- "$(cpus_first "$1")"
  set -- "$1" "$(echo "$1" | tr ',' '\n' | wc -l)"
  if [ "$2" = 1 ]; then echo "$1 (1 core)"; else echo "$1 ($2 cores)"; fi
}

echo "whole demo, --speed=max --display=none, keys at frames 0, 400, 600, 700, 800 (701 graphics frames):"
plain=$(python3 bench/measure.py repeat 7 -- "$program" --speed=max --display=none "$keys" | sed -n 's/^median_ms=//p')
echo "  no recording: median $plain ms (load $(load))"
for format in webp gif mp4 webm mkv; do
  status=0
  "$program" --speed=max --display=none "$keys" --record="$folder/demo.$format" >/dev/null 2>&1 || status=$?
  if [ "$status" = 64 ]; then
    echo "  .$format: not built into this program"
    continue
  fi
  load_before=$(load)
  out=$(python3 bench/measure.py repeat 7 -- "$program" --speed=max --display=none "$keys" \
    --record="$folder/demo.$format")
  median=$(echo "$out" | sed -n 's/^median_ms=//p')
  size=$(wc -c <"$folder/demo.$format")
  echo "  .$format (load $load_before): $(echo "$out" | grep -v '^median_ms=')"
  python3 -c "print(f'    {$size / 1e6:.2f} MB, {float(\"$median\") / float(\"$plain\"):.0f}x the run without recording')"
  case $format in
    mp4 | webm | mkv)
      echo "    $(ffprobe -v error -count_frames -select_streams v:0 -of csv=p=0 \
        -show_entries stream=codec_name,width,height,nb_read_frames:format=duration "$folder/demo.$format" 2>/dev/null |
        tr '\n' ' ')"
      # The encoders' own threads and several encoders at once: the same on
      # four cores of the set.
      if command -v taskset >/dev/null 2>&1; then
        echo "    on CPUs $(on_cores 4), load $(load): $(taskset -c "$(cpus_first 4)" python3 bench/measure.py repeat 3 -- "$program" --speed=max \
          --display=none "$keys" --record="$folder/demo.$format" | grep -v '^median_ms=')"
      fi
      ;;
  esac
done

# The whole program with the range 0-: 30 frames of the intro, the graphics
# and 99 of the closing screen, 830 frames in all, the text screens scaled
# into each file's frame.
whole_keys="--keys=a@30,b@430,c@630,d@730,enter@830"
echo "the whole program, --record=0-:, keys at frames 30, 430, 630, 730, 830 (830 frames, 30 + 99 of text):"
for format in mp4 webm mkv webp gif; do
  "$program" --speed=max --display=none "$whole_keys" --record="0-:$folder/whole.$format" >/dev/null 2>&1 || [ $? = 13 ] ||
    continue
  load_before=$(load)
  out=$(python3 bench/measure.py repeat 5 -- "$program" --speed=max --display=none "$whole_keys" \
    --record="0-:$folder/whole.$format")
  echo "  .$format (load $load_before): $(echo "$out" | grep -v '^median_ms=')"
  echo "    $(python3 -c "print(f'{$(wc -c <"$folder/whole.$format") / 1e6:.2f} MB')")"
  rm -f "$folder/whole.$format"
done

echo "the README's picture, frames 0-289 to .webp:"
python3 bench/measure.py repeat 7 -- "$program" --speed=max --display=none "$keys" \
  --record="0-289:$folder/readme.webp" | grep -v '^median_ms='
echo "  $(wc -c <"$folder/readme.webp") bytes"

# WebP frames are encoded on one worker per core; GIF is written on one thread.
if command -v taskset >/dev/null 2>&1 && [ -e "$folder/demo.webp" ]; then
  for count in 1 2; do
    echo "  .webp on CPUs $(on_cores $count): $(taskset -c "$(cpus_first $count)" python3 bench/measure.py repeat 5 -- "$program" \
      --speed=max --display=none "$keys" --record="$folder/demo.webp" | grep -v '^median_ms=')"
  done
fi

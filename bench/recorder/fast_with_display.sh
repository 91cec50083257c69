#!/usr/bin/env bash
# /REC /FAST with a display against headless: the wall time of a recording of the given length
# (default 0:30) under Xvfb and with DEMO_VIDEO=none, several runs each, their medians and the
# ratio, and whether the two files are byte-identical. Without /FAST, the same recording with
# the display keeps to real time (one run, printed last).
# Usage: bench/recorder/fast_with_display.sh [build-dir] [m:ss] [runs]
set -euo pipefail
build=${1:-build}
length=${2:-0:30}
runs=${3:-5}
demo=$(realpath "$build/demo")
work=$(mktemp -d)
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
sleep 1
cd "$work"

# Seconds one recording takes; $1 names the file, the rest is the environment.
record() {
  local file=$1; shift
  local start end
  start=$(date +%s.%N)
  env "$@" DEMO_AUDIO=none "$demo" /REC "$file" /FAST /TIME "$length" </dev/null >/dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: > window.txt
: > headless.txt
for _ in $(seq "$runs"); do
  record window.avi DISPLAY="$display" >> window.txt
  record headless.avi DEMO_VIDEO=none >> headless.txt
done
w=$(median < window.txt)
h=$(median < headless.txt)
echo "/REC /FAST /TIME $length, $runs runs each (median seconds):"
echo "  with a display: $w  ($(tr '\n' ' ' < window.txt))"
echo "  headless:       $h  ($(tr '\n' ' ' < headless.txt))"
awk -v w="$w" -v h="$h" 'BEGIN { printf "  ratio: %.2f\n", w / h }'
if cmp -s window.avi headless.avi; then echo "  files: byte-identical"; else echo "  files: DIFFER"; fi

start=$(date +%s.%N)
DISPLAY="$display" DEMO_AUDIO=none "$demo" /REC paced.avi /TIME 0:05 </dev/null >/dev/null
end=$(date +%s.%N)
awk -v a="$start" -v b="$end" 'BEGIN { printf "/REC /TIME 0:05 without /FAST, with a display: %.2f s\n", b - a }'

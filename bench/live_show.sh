#!/usr/bin/env bash
# The live show under Xvfb, retrace-locked, for a while: the share of retraces missed, the
# process's CPU use and the sound ring's underruns (the card plays into a WAV file, so that it
# runs where the machine has no sound device), first on an otherwise idle machine, then with
# every core loaded by other processes. Usage: bench/live_show.sh [build-dir] [seconds]
set -euo pipefail
build=${1:-build}
seconds=${2:-60}
demo=$(realpath "$build/demo")
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
sleep 1

run() {
  local label=$1 stats
  stats=$(mktemp)
  local wav; wav=$(mktemp --suffix=.wav)
  DISPLAY=$display DEMO_AUDIO=$wav DEMO_STATS=$stats "$demo" &
  local pid=$!
  sleep 2  # start-up and the retrace measurement
  local hz; hz=$(getconf CLK_TCK)
  local t0; t0=$(awk '{print $14 + $15}' /proc/$pid/stat)
  sleep "$seconds"
  local t1; t1=$(awk '{print $14 + $15}' /proc/$pid/stat)
  kill -INT $pid
  wait $pid
  awk -v label="$label" -v cpu=$(( (t1 - t0) )) -v hz="$hz" -v s="$seconds" '
    { v[$1] = $2 }
    END {
      printf "%-12s locked=%d period=%d ticks=%d missed=%d (%.3f%% of ticks) cpu=%.2f%% of one core sound_underruns=%d card_frames=%d\n",
             label, v["locked"], v["period"], v["ticks"], v["missed"],
             v["ticks"] ? 100 * v["missed"] / v["ticks"] : 0, 100 * cpu / hz / s,
             v["sound_underruns"], v["host_frames"]
    }' "$stats"
  rm -f "$stats" "$wav"
}

run idle
load=()
for _ in $(seq "$(nproc)"); do (while :; do :; done) & load+=($!); done
trap 'kill "${load[@]}" $xvfb 2>/dev/null || true' EXIT
run "all-loaded"
kill "${load[@]}"

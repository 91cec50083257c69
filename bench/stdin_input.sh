#!/usr/bin/env bash
# What standard input costs the headless show: its CPU time (user + system, of the whole
# process) with an input that never ends (/dev/zero, and /dev/zero through a pipe) against a
# quiet one (/dev/null), the live show for a while and a /REC /FAST recording, each run in turn
# so that every input sees the same machine load. Prints each run and the median per input.
#
# Usage: bench/stdin_input.sh [BUILD] [SECONDS] [RUNS]   (defaults: build, 10, 3)
#   SECONDS  how long the live show runs before SIGTERM ends it
set -euo pipefail
build=$(realpath "${1:-build}")
seconds=${2:-10}
runs=${3:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# One run: "wall user system" on stdout. $1 live|record, $2 the input.
measure() {
  local what=$1 input=$2 words=()
  [ "$what" = record ] && words=(/REC run.avi /FAST /TIME 1:00)
  local command=(env DEMO_VIDEO=none DEMO_AUDIO=none timeout -s TERM "$((seconds + 60))" "$build/demo" "${words[@]}")
  [ "$what" = live ] && command=(env DEMO_VIDEO=none DEMO_AUDIO=none timeout -s TERM "$seconds" "$build/demo")
  case $input in
    pipe) cat /dev/zero | /usr/bin/time -f '%e %U %S' -o times "${command[@]}" >/dev/null 2>&1 || true ;;
    *) /usr/bin/time -f '%e %U %S' -o times "${command[@]}" <"$input" >/dev/null 2>&1 || true ;;
  esac
  grep -v '^Command' times
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-7s %-10s %4s %8s %8s %8s %8s\n' run input n wall user system cpu
for what in live record; do
  for input in /dev/null /dev/zero pipe; do : >"$what.${input//\//_}"; done
  for ((n = 1; n <= runs; n++)); do
    for input in /dev/null /dev/zero pipe; do
      read -r wall user system < <(measure "$what" "$input")
      cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
      echo "$cpu" >>"$what.${input//\//_}"
      printf '%-7s %-10s %4d %8s %8s %8s %8s\n' "$what" "$input" "$n" "$wall" "$user" "$system" "$cpu"
    done
  done
done
echo
printf '%-7s %-10s %12s\n' run input "median cpu s"
for what in live record; do
  for input in /dev/null /dev/zero pipe; do
    printf '%-7s %-10s %12s\n' "$what" "$input" "$(median <"$what.${input//\//_}")"
  done
done

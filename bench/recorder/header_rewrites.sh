#!/usr/bin/env bash
# What the recording's header rewrites cost (the sizes and counts made true in place every
# second of recorded time): whole-show recordings (/REC /FAST, headless, no sound output) by
# two builds, BEFORE (without the rewrites) and AFTER, run in turn (each first every other
# time) so that both see the same machine load. Prints each run's wall, user and system time, the median of each build, the
# difference, the system calls that touch the file (strace, when installed) and whether the
# two finished files are the same byte for byte.
#
# Usage: bench/recorder/header_rewrites.sh BEFORE_BUILD AFTER_BUILD [RUNS]   (RUNS default 5)
# The credits show the build's date and time, so two builds give the same file only when
# configured with the same SOURCE_DATE_EPOCH: configure both with e.g.
# SOURCE_DATE_EPOCH=1800000000 in the environment.
set -euo pipefail
before=$(cd "${1:?usage: header_rewrites.sh BEFORE_BUILD AFTER_BUILD [RUNS]}" && pwd)
after=$(cd "${2:?usage: header_rewrites.sh BEFORE_BUILD AFTER_BUILD [RUNS]}" && pwd)
runs=${3:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One recording: "wall user system" in seconds on stdout; the file stays as $work/$1.avi.
record() {
  local tag=$1 build=$2 times
  TIMEFORMAT='%R %U %S'
  times=$( { time (cd "$work" && DEMO_VIDEO=none DEMO_AUDIO=none "$build/demo" /REC "$tag.avi" /FAST \
                     </dev/null >"$tag.report") ; } 2>&1 )
  grep -q "^Enregistrement $tag.avi : termine$" "$work/$tag.report" || {
    echo "$build/demo did not finish its recording:" >&2
    cat "$work/$tag.report" >&2
    exit 1
  }
  echo "$times"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
least() { sort -n | head -1; }

record before "$before" >/dev/null  # warm the page cache and the data files
printf '%-7s %4s %8s %8s %8s\n' build run wall user system
: >"$work/before.times"
: >"$work/after.times"
for i in $(seq 1 "$runs"); do
  # In turn, and each build first every other time: the run after another one pays for the
  # writeback of that one's file.
  order="before after"
  [ $((i % 2)) -eq 0 ] && order="after before"
  for side in $order; do
    build=$before
    [ "$side" = after ] && build=$after
    t=$(record "$side" "$build")
    echo "$t" >>"$work/$side.times"
    printf '%-7s %4d %8.2f %8.2f %8.2f\n' "$side" "$i" $t
  done
done
# On a shared machine the least time of a build is the one least disturbed by others.
for side in before after; do
  printf '%-7s wall median %.2f s, least %.2f s; user median %.2f s, least %.2f s; system median %.2f s\n' "$side" \
    "$(cut -d' ' -f1 "$work/$side.times" | median)" "$(cut -d' ' -f1 "$work/$side.times" | least)" \
    "$(cut -d' ' -f2 "$work/$side.times" | median)" "$(cut -d' ' -f2 "$work/$side.times" | least)" \
    "$(cut -d' ' -f3 "$work/$side.times" | median)"
done
for pick in median least; do
  awk -v b="$(cut -d' ' -f1 "$work/before.times" | $pick)" -v a="$(cut -d' ' -f1 "$work/after.times" | $pick)" \
    -v pick="$pick" 'BEGIN { printf "difference of the %s wall times: %+.3f s (%+.2f %%)\n", pick, a - b, (a - b) * 100 / b }'
done
head -2 "$work/after.report"

if command -v strace >/dev/null; then
  for side in before after; do
    build=$before
    [ "$side" = after ] && build=$after
    (cd "$work" && DEMO_VIDEO=none DEMO_AUDIO=none strace -f -c -o "$side.strace" -e trace=write,lseek,pwrite64 \
       "$build/demo" /REC "$side.avi" /FAST </dev/null >/dev/null)
    printf '%-7s system calls (count, seconds in them):' "$side"
    awk '$NF ~ /^(write|lseek|pwrite64)$/ { printf " %s %s (%s s)", $NF, $4, $2 }' "$work/$side.strace"
    echo
  done
fi

if cmp -s "$work/before.avi" "$work/after.avi"; then
  echo "finished files: identical ($(stat -c %s "$work/after.avi") bytes, md5 $(md5sum <"$work/after.avi" | cut -d' ' -f1))"
else
  echo "finished files: DIFFERENT (the same SOURCE_DATE_EPOCH for both builds? see the usage)"
  cmp "$work/before.avi" "$work/after.avi" | head -1 || true
fi

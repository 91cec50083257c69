#!/bin/sh
# Wall time and peak memory of a whole-show recording (/REC /FAST, headless) with 1, 2, 4 and 8
# encoder workers (DEMO_JOBS) and with the default count, against the show's passes alone
# (pass_hashes over the whole show, the floor a recording cannot go below), in the same run:
# the runs of every case interleaved, each case on as many processors as it has workers
# (taskset, so that its default count is that too; the passes alone on one, the default on all
# this process may use), and the median of each. Then the file's size, that every case wrote the
# same bytes, and ffmpeg's full decode of the file (which must print nothing but its note about
# the mono channel layout). The load average is printed before and after: the figures mean
# something only on a quiet machine.
#
# Usage: whole_show_recording.sh [build directory] [runs] [format] [before]
#   runs    runs of each case (default 5)
#   format  default, or compact for /COMPACT recordings
#   before  the build directory of another program (say, the recorder before its workers), run
#           interleaved with the others on one processor as the case "before"
# Environment: FIRST_CPU, the first processor the pinned cases take (default 0), so that they
# keep off one that something else is known to use.
set -eu
build=${1:-build}
runs=${2:-5}
format=${3:-default}
before=${4:+$(cd "$4" && pwd)/demo}
demo=$(cd "$build" && pwd)/demo
passes=$(cd "$build" && pwd)/tools/pass_hashes
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
compact=
[ "$format" = compact ] && compact=/COMPACT
processors=$(nproc)
first=${FIRST_CPU:-0}
cases="passes 1 2 4 8 default"
[ -n "$before" ] && cases="passes before 1 2 4 8 default"

# One run of a case: its wall time in seconds and its peak resident memory in KB, on one line.
run_case() {
  case $1 in
    passes) set -- taskset -c "$first" "$passes" --times ;;
    before) set -- taskset -c "$first" env DEMO_VIDEO=none DEMO_AUDIO=none "$before" /REC show-before.avi /FAST $compact ;;
    default) set -- env -u DEMO_JOBS DEMO_VIDEO=none DEMO_AUDIO=none "$demo" /REC "show-$1.avi" /FAST $compact ;;
    *) set -- taskset -c "$first-$((first + $1 - 1))" env DEMO_JOBS="$1" DEMO_VIDEO=none DEMO_AUDIO=none \
         "$demo" /REC "show-$1.avi" /FAST $compact ;;
  esac
  /usr/bin/time -f "%e %M" -o time.txt "$@" < /dev/null > report.txt
  cat time.txt
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $processors processors"
for r in $(seq 1 "$runs"); do
  for c in $cases; do
    case $c in passes | before | default) ;; *) [ "$c" -gt "$processors" ] && continue ;; esac
    run_case "$c" >> "times-$c.txt"
  done
done
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"

base=$(cut -d' ' -f1 times-passes.txt | median)
printf '%-22s %10s %12s %14s\n' "case ($format)" "wall (s)" "x passes" "peak RSS (MB)"
for c in $cases; do
  [ -f "times-$c.txt" ] || continue
  wall=$(cut -d' ' -f1 "times-$c.txt" | median)
  rss=$(cut -d' ' -f2 "times-$c.txt" | median)
  case $c in
    passes) label="passes alone" ;;
    before) label="before (1 processor)" ;;
    default) label="default ($processors)" ;;
    *) label="$c workers" ;;
  esac
  awk -v l="$label" -v w="$wall" -v b="$base" -v m="$rss" 'BEGIN { printf "%-22s %10.2f %12.2f %14.1f\n", l, w, w / b, m / 1024 }'
done

cat report.txt
echo "file size: $(stat -c %s show-default.avi) bytes"
for f in show-*.avi; do
  [ "$f" = show-before.avi ] && continue
  cmp -s "$f" show-default.avi || { echo "$f differs from show-default.avi"; exit 1; }
done
echo "every case wrote the same bytes"
# The other program's file shows its own build's time in the credits: the same bytes only when
# both were configured with the same SOURCE_DATE_EPOCH.
if [ -f show-before.avi ]; then
  if cmp -s show-before.avi show-default.avi; then echo "before wrote the same bytes too"
  else echo "before wrote other bytes (built with another SOURCE_DATE_EPOCH?)"; fi
fi
if command -v ffmpeg > /dev/null; then
  ffmpeg -nostdin -v warning -i show-default.avi -f null - 2>&1 | grep -v "Guessed Channel Layout" || true
  echo "ffmpeg decode: done"
fi

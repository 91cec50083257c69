#!/bin/sh
# Compact recordings against the default ones, and the compact encoder against ffmpeg's ZMBV
# encoder. Usage: compact.sh [build directory] [runs] [parts] (the parts named, whole and
# spans, by default both)
#
# 1. The whole show: /REC /FAST and /REC /FAST /COMPACT by the program with 1 and 8 encoder
#    workers (DEMO_JOBS, 8 where there are as many processors), the runs of every case
#    interleaved: wall time (the least of `runs`), file size and video bytes, each against the
#    default recording with as many workers; every run of a format must write the same file,
#    whatever its workers. The load average is printed before and after: the figures mean
#    something only on a quiet machine.
# 2. Three spans of 2000 passes (3000-4999: scenes 3 and 4, the maps; 12000-13999: scenes 7
#    and 8, the cracked ground and the heliosphere; 20000-21999: scenes 10 to 12), each encoded
#    as a recording of its own (a key frame at its first pass, then every 300) by
#    build/bench/compact_span: our video bytes and encoding time on one thread, against ffmpeg's
#    ZMBV encoder on the same frames, given to it as raw pal8 video (64000 indices and a
#    1024-byte palette a frame, exactly what our encoder takes) with `-c:v zmbv` as it comes and
#    with `-keyint_min 300` (our key-frame interval); its time is ffmpeg's own -benchmark rtime
#    less that of reading the same input into the null muxer. Each file's video bytes are the
#    sum of its video packets (ffprobe). Our span file is decoded by ffmpeg and must give the
#    frames of the raw input exactly.
set -eu
build=$(cd "${1:-build}" && pwd)
runs=${2:-3}
shift $(($# < 2 ? $# : 2))
parts=${*:-whole spans}
wanted() { case " $parts " in *" $1 "*) return 0 ;; esac; return 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

least() { sort -n | head -1; }
seconds() {  # the wall time of a command, in seconds
  start=$(date +%s.%N)
  "$@" > /dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f\n", b - a }'
}
video_bytes() {
  ffprobe -v error -select_streams v:0 -show_entries packet=size -of csv=p=0 "$1" | awk '{ s += $1 } END { print s }'
}
rtime() {  # ffmpeg's own wall time for its arguments
  ffmpeg -nostdin -hide_banner -benchmark "$@" 2>&1 | sed -n 's/.*rtime=\([0-9.]*\)s.*/\1/p' | tail -1
}

if wanted whole; then
  workers=1
  [ "$(nproc)" -ge 8 ] && workers="1 8"
  echo "== whole show, the program (least of $runs runs)"
  echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
  i=0
  while [ $i -lt "$runs" ]; do
    for format in default compact; do
      for jobs in $workers; do
        words="/REC $format-$jobs.avi /FAST"
        [ "$format" = compact ] && words="$words /COMPACT"
        # shellcheck disable=SC2086
        seconds env DEMO_JOBS="$jobs" DEMO_VIDEO=none DEMO_AUDIO=none "$build/demo" $words < /dev/null \
          >> "times-$format-$jobs.txt"
        sum=$(md5sum < "$format-$jobs.avi")
        if [ -f "sum-$format.txt" ]; then
          [ "$sum" = "$(cat "sum-$format.txt")" ] || { echo "$format, $jobs workers: another file" >&2; exit 1; }
        else
          echo "$sum" > "sum-$format.txt"
        fi
      done
    done
    i=$((i + 1))
  done
  echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
  printf "%-8s %8s %8s %12s %12s %10s\n" format workers wall_s file_bytes video_bytes x_default
  for format in default compact; do
    for jobs in $workers; do
      t=$(least < "times-$format-$jobs.txt")
      d=$(least < "times-default-$jobs.txt")
      printf "%-8s %8s %8s %12s %12s %10s\n" "$format" "$jobs" "$t" "$(stat -c %s "$format-$jobs.avi")" \
        "$(video_bytes "$format-$jobs.avi")" "$(awk -v a="$t" -v b="$d" 'BEGIN { printf "%.2f", a / b }')"
    done
  done
  ratio=$(awk -v a="$(stat -c %s default-1.avi)" -v b="$(stat -c %s compact-1.avi)" 'BEGIN { printf "%.1f", a / b }')
  echo "compact file: ${ratio}x smaller"
  rm -f ./*.avi
fi

wanted spans || exit 0
echo "== spans of 2000 passes: ours against ffmpeg's ZMBV encoder"
printf "%-12s %12s %8s %12s %8s %12s %8s\n" span ours_bytes ours_s ffmpeg_bytes ffmpeg_s ffk300_bytes ffk300_s
for from in 3000 12000 20000; do
  line=$("$build/bench/compact_span" --from $from --passes 2000 --raw "$work/span.pal8" --avi "$work/ours.avi")
  ours_s=$(echo "$line" | sed 's/.*encode_s \([0-9.]*\).*/\1/')
  ours=$(video_bytes ours.avi)
  [ "${ours:-0}" -gt 0 ] || { echo "span $from: no frames encoded" >&2; exit 1; }
  input="-f rawvideo -pix_fmt pal8 -s 320x200 -r 70 -i span.pal8"
  # shellcheck disable=SC2086
  base=$(rtime $input -f null -)
  # shellcheck disable=SC2086
  ff_s=$(rtime $input -c:v zmbv -y ffmpeg.avi)
  # shellcheck disable=SC2086
  k_s=$(rtime $input -c:v zmbv -keyint_min 300 -y ffk300.avi)
  ff=$(video_bytes ffmpeg.avi)
  k=$(video_bytes ffk300.avi)
  # shellcheck disable=SC2086
  want=$(ffmpeg -nostdin -v error $input -f framemd5 -pix_fmt rgb24 - | grep -v '^#' | md5sum)
  got=$(ffmpeg -nostdin -v error -i ours.avi -map 0:v -f framemd5 -pix_fmt rgb24 - | grep -v '^#' | md5sum)
  [ "$want" = "$got" ] || { echo "span $from: our file does not decode to its frames" >&2; exit 1; }
  printf "%-12s %12s %8s %12s %8.2f %12s %8.2f\n" "$from-$((from + 1999))" "$ours" "$ours_s" "$ff" \
    "$(awk -v a="$ff_s" -v b="$base" 'BEGIN { print a - b }')" "$k" "$(awk -v a="$k_s" -v b="$base" 'BEGIN { print a - b }')"
  rm -f span.pal8 ours.avi ffmpeg.avi ffk300.avi
done

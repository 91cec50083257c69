#!/bin/sh
# Compact recordings against the default ones, and the compact encoder against ffmpeg's ZMBV
# encoder. Usage: compact.sh [build directory] [runs] [whole] [threads] [spans]
# (the parts named, by default all three)
#
# 1. The whole show: /REC /FAST and /REC /FAST /COMPACT by the program (the serial recording
#    session), wall time (the least of `runs`) and file size.
# 2. The whole show through build/bench/compact_intervals, which runs the show's passes on one
#    thread and encodes the compact format's key-frame intervals on 1 and 8 threads (as a
#    parallel recorder would): wall time, the threads' summed encoding time, the passes alone.
# 3. Three spans of 2000 passes (3000-4999: scenes 3 and 4, the maps; 12000-13999: scenes 7
#    and 8, the cracked ground and the heliosphere; 20000-21999: scenes 10 to 12), each encoded
#    as a recording of its own (a key frame at its first pass, then every 300): our video bytes
#    and encoding time on one thread, against ffmpeg's ZMBV encoder on the same frames, given to
#    it as raw pal8 video (64000 indices and a 1024-byte palette a frame, exactly what our
#    encoder takes) with `-c:v zmbv` as it comes and with `-keyint_min 300` (our key-frame
#    interval); its time is ffmpeg's own -benchmark rtime less that of reading the same input
#    into the null muxer. Each file's video bytes are the sum of its video packets (ffprobe).
#    Our span file is decoded by ffmpeg and must give the frames of the raw input exactly.
set -eu
build=$(cd "${1:-build}" && pwd)
runs=${2:-3}
shift $(($# < 2 ? $# : 2))
parts=${*:-whole threads spans}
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
echo "== whole show, the program (least of $runs runs)"
for format in default compact; do
  words="/REC $format.avi /FAST"
  [ "$format" = compact ] && words="$words /COMPACT"
  i=0
  times=""
  while [ $i -lt "$runs" ]; do
    # shellcheck disable=SC2086
    times="$times $(seconds env DEMO_VIDEO=none DEMO_AUDIO=none "$build/demo" $words)"
    i=$((i + 1))
  done
  t=$(echo "$times" | tr ' ' '\n' | grep . | least)
  echo "$format: wall ${t} s, file $(stat -c %s $format.avi) bytes, video $(video_bytes $format.avi) bytes"
done
ratio=$(awk -v a="$(stat -c %s default.avi)" -v b="$(stat -c %s compact.avi)" 'BEGIN { printf "%.1f", a / b }')
echo "compact file: ${ratio}x smaller"
rm -f default.avi compact.avi
fi

if wanted threads; then
echo "== whole show, key-frame intervals on threads (least of $runs runs)"
for threads in 1 8; do
  i=0
  best=""
  while [ $i -lt "$runs" ]; do
    line=$("$build/bench/compact_intervals" --threads $threads)
    wall=$(echo "$line" | sed 's/.*wall_s \([0-9.]*\).*/\1/')
    if [ -z "$best" ] || awk -v a="$wall" -v b="$(echo "$best" | sed 's/.*wall_s \([0-9.]*\).*/\1/')" 'BEGIN { exit !(a < b) }'; then
      best=$line
    fi
    i=$((i + 1))
  done
  echo "$best"
done
fi

wanted spans || exit 0
echo "== spans of 2000 passes: ours against ffmpeg's ZMBV encoder"
printf "%-12s %12s %8s %12s %8s %12s %8s\n" span ours_bytes ours_s ffmpeg_bytes ffmpeg_s ffk300_bytes ffk300_s
for from in 3000 12000 20000; do
  line=$("$build/bench/compact_intervals" --from $from --passes 2000 --raw "$work/span.pal8" --avi "$work/ours.avi")
  ours_s=$(echo "$line" | sed 's/.*encode_s \([0-9.]*\).*/\1/')
  ours=$(video_bytes ours.avi)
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

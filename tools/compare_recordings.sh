#!/bin/sh
# Which passes of the show differ between two recordings: their chunks, and their pictures and
# sound as ffmpeg decodes them (framemd5). Usage: compare_recordings.sh A.avi B.avi [build dir]
# Exit code 0 when they are the same, 1 when they differ, 2 when something cannot be read.
set -eu
if [ $# -lt 2 ]; then
  echo "usage: compare_recordings.sh A.avi B.avi [build directory]" >&2
  exit 2
fi
build=${3:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ffmpeg -nostdin -v error -i "$1" -f framemd5 "$work/a.framemd5"
ffmpeg -nostdin -v error -i "$2" -f framemd5 "$work/b.framemd5"
status=0
"$build/tools/recording_diff" "$1" "$2" "$work/a.framemd5" "$work/b.framemd5" || status=$?
exit $status

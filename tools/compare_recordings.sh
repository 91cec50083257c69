#!/bin/sh
# Which passes of the show differ between two recordings: their chunks, and their pictures and
# sound as ffmpeg decodes them (framemd5). --scene N names the scene the recordings begin with
# (their /SCENE), else recording_diff takes it from the first file's length and says so.
# Usage: compare_recordings.sh [--scene N] A.avi B.avi [build dir]
# Exit code 0 when they are the same, 1 when they differ, 2 when something cannot be read.
set -eu
scene=
if [ $# -ge 2 ] && [ "$1" = "--scene" ]; then
  scene=$2
  shift 2
fi
if [ $# -lt 2 ]; then
  echo "usage: compare_recordings.sh [--scene N] A.avi B.avi [build directory]" >&2
  exit 2
fi
build=${3:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ffmpeg -nostdin -v error -i "$1" -f framemd5 "$work/a.framemd5"
ffmpeg -nostdin -v error -i "$2" -f framemd5 "$work/b.framemd5"
status=0
if [ -n "$scene" ]; then
  "$build/tools/recording_diff" --scene "$scene" "$1" "$2" "$work/a.framemd5" "$work/b.framemd5" || status=$?
else
  "$build/tools/recording_diff" "$1" "$2" "$work/a.framemd5" "$work/b.framemd5" || status=$?
fi
exit $status

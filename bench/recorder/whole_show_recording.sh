#!/bin/sh
# Wall time of a whole-show recording (/REC /FAST, headless), the frames it reports, the file's
# size, and ffmpeg's full decode of it (which must print nothing but its note about the mono
# channel layout). Usage: whole_show_recording.sh [build directory]
set -eu
build=${1:-build}
demo=$(cd "$build" && pwd)/demo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
start=$(date +%s.%N)
DEMO_VIDEO=none DEMO_AUDIO=none "$demo" /REC show.avi /FAST > report.txt
end=$(date +%s.%N)
cat report.txt
awk -v a="$start" -v b="$end" 'BEGIN { printf "wall time: %.2f s\n", b - a }'
echo "file size: $(stat -c %s show.avi) bytes"
if command -v ffmpeg > /dev/null; then
  ffmpeg -nostdin -v warning -i show.avi -f null - 2>&1 | grep -v "Guessed Channel Layout" || true
  echo "ffmpeg decode: done"
fi

#!/usr/bin/env bash
# Compares two whole-show recordings frame by frame and sound chunk by sound chunk, as ffmpeg
# decodes them (an MD5 of every decoded frame and of every chunk's samples), and tells which
# scenes' frames and sound differ: how many, the first and last pass, per scene. The scene of a
# pass comes from the build's native pass_hashes. Exit 0 when both recordings decode to the same
# pictures and sound, 1 when they differ, 2 on a usage or decoding error.
# Usage: tools/compare_recordings.sh A.avi B.avi [build directory]
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 A.avi B.avi [build directory]" >&2; exit 2; }
a=$1 b=$2 build=${3:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for side in a b; do
  file=${!side}
  ffmpeg -nostdin -v error -i "$file" -f framemd5 "$work/$side.md5" || { echo "cannot decode $file" >&2; exit 2; }
done
"$build/tools/pass_hashes" > "$work/passes" || { echo "cannot run $build/tools/pass_hashes" >&2; exit 2; }

# framemd5 lines: "stream, dts, pts, duration, size, md5"; the n-th packet of a stream is pass n.
awk -F', *' '
  FILENAME ~ /passes$/ { if (FNR > 1) { split($0, f, " "); scene[f[1]] = f[2] } next }
  /^#/ { next }
  { key = $1 SUBSEP (count[FILENAME, $1]++)
    if (FILENAME ~ /a\.md5$/) first[key] = $6
    else { second[key] = $6; seen[key] = 1 } }
  END {
    for (key in first) if (!(key in seen)) { missing++ }
    for (key in seen) {
      split(key, k, SUBSEP); s = k[1] == 0 ? "frames" : "sound"
      if (!(key in first)) { missing++; continue }
      total[s]++
      if (first[key] != second[key]) {
        pass = k[2]; sc = (pass in scene) ? scene[pass] : "?"
        n[sc, s]++; differ[s]++
        if (!((sc, s) in lo) || pass < lo[sc, s]) lo[sc, s] = pass
        if (!((sc, s) in hi) || pass > hi[sc, s]) hi[sc, s] = pass } }
    printf "video frames: %d compared, %d differ; sound chunks: %d compared, %d differ\n",
           total["frames"], differ["frames"], total["sound"], differ["sound"]
    if (missing) printf "%d packets are in one recording only\n", missing
    for (sc = 1; sc <= 13; sc++)
      for (t = 0; t < 2; t++) {
        s = t ? "sound" : "frames"
        if ((sc, s) in n) printf "  scene %2d %-6s: %5d differ, passes %d..%d\n", sc, s, n[sc, s], lo[sc, s], hi[sc, s] }
    exit (differ["frames"] + differ["sound"] + missing) ? 1 : 0 }' "$work/passes" "$work/a.md5" "$work/b.md5"

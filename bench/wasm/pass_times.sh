#!/usr/bin/env bash
# The WebAssembly pass runner against the native one: every scene's pass times (mean, 99th
# percentile, worst) natively and under Node, the best of RUNS runs each, and the sizes of what
# a page would load (.wasm, the packed data, the .js; raw and gzip -9).
# Usage: bench/wasm/pass_times.sh [build directory] [runs]
# The build must have been made with the WebAssembly build (DEMO_WASM, emscripten installed).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-3}
native=$build/tools/pass_hashes
wasm_dir=$build/wasm/tools
node=$(command -v node || command -v nodejs)
[ -x "$native" ] || { echo "no $native: build first" >&2; exit 1; }
[ -f "$wasm_dir/pass_hashes.js" ] || { echo "no WebAssembly build in $build/wasm (DEMO_WASM=ON)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for i in $(seq "$runs"); do
  "$native" --times > "$work/native.$i"
  "$node" "$wasm_dir/pass_hashes.js" --times > "$work/wasm.$i"
done

echo "pass times over the whole show, microseconds (best of $runs runs; node $("$node" --version))"
# Lines: "scene S passes N mean_us M p99_us P max_us X" or "show passes ...". Per row and
# column the smallest value over the runs.
awk '
  FNR == 1 { side = FILENAME ~ /wasm\./ ? "w" : "n" }
  { key = $1 == "scene" ? "scene " $2 : "show"; off = $1 == "scene" ? 1 : 0
    if (!(key in order)) { order[key] = ++rows; names[rows] = key }
    passes[key] = $(3 + off)
    for (c = 0; c < 3; c++) {
      v = $(5 + 2 * c + off); k = side SUBSEP key SUBSEP c
      if (!(k in best) || v < best[k]) best[k] = v } }
  END {
    printf "%-9s %6s | %9s %9s %9s | %9s %9s %9s | %6s %6s\n", "", "passes", "native", "", "",
           "wasm", "", "", "wasm /", "native"
    printf "%-9s %6s | %9s %9s %9s | %9s %9s %9s | %6s %6s\n", "", "", "mean", "p99", "worst",
           "mean", "p99", "worst", "mean", "p99"
    for (r = 1; r <= rows; r++) {
      key = names[r]
      nm = best["n", key, 0]; np = best["n", key, 1]; nw = best["n", key, 2]
      wm = best["w", key, 0]; wp = best["w", key, 1]; ww = best["w", key, 2]
      printf "%-9s %6d | %9.1f %9.1f %9.1f | %9.1f %9.1f %9.1f | %6.2f %6.2f\n", key, passes[key],
             nm, np, nw, wm, wp, ww, (nm > 0 ? wm / nm : 0), (np > 0 ? wp / np : 0) } }' \
  "$work"/native.* "$work"/wasm.*

echo
echo "what a page loads:"
for f in pass_hashes.wasm pass_hashes.data pass_hashes.js; do
  printf "  %-18s %9d bytes, %9d gzip -9\n" "$f" "$(stat -c %s "$wasm_dir/$f")" "$(gzip -9 -c "$wasm_dir/$f" | wc -c)"
done

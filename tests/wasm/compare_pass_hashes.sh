#!/usr/bin/env bash
# Runs pass_hashes natively and in WebAssembly under Node over the whole show and compares
# them line by line: every pass's frame, palette and sound hashes must be equal. Reports the
# first pass that differs, and fails when either program fails or prints a different count.
# Usage: compare_pass_hashes.sh NATIVE_PASS_HASHES NODE PASS_HASHES_JS
set -uo pipefail
native=$1 node=$2 wasm=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

[ -f "$wasm" ] || fail "no WebAssembly build at $wasm"
"$native" > "$work/native" || fail "the native pass_hashes failed (exit $?)"
"$node" "$wasm" > "$work/wasm" || fail "the WebAssembly pass_hashes failed under $node (exit $?)"

# The first line is "passes N" and N lines follow, on both sides.
count() {
  local file=$1 n
  n=$(head -n 1 "$file" | sed -n 's/^passes \([0-9][0-9]*\)$/\1/p')
  [ -n "$n" ] || fail "$file does not start with a pass count"
  [ "$n" -gt 0 ] || fail "$file holds no pass"
  [ "$(($(wc -l < "$file") - 1))" -eq "$n" ] || fail "$file announces $n passes but holds another count"
  echo "$n"
}
native_passes=$(count "$work/native") || exit 1
wasm_passes=$(count "$work/wasm") || exit 1

if ! cmp -s "$work/native" "$work/wasm"; then
  # The first differing line, and what differs in it.
  awk 'NR == FNR { line[FNR] = $0; n = FNR; next }
       FNR > n || $0 != line[FNR] {
         found = 1
         if (FNR == 1) { print "pass counts differ: native " line[1] ", WebAssembly " $0; exit }
         split(line[FNR], a, " "); split($0, b, " ")
         what = ""
         if (a[5] != b[5]) what = what " frame"
         if (a[6] != b[6]) what = what " palette"
         if (a[7] != b[7]) what = what " sound"
         if (a[4] != b[4]) what = what " presented"
         printf "first difference at pass %s (scene %s, %s ticks in):%s\n  native      %s\n  WebAssembly %s\n", \
                a[1], a[2], a[3], what, line[FNR], $0
         exit }
       END { if (!found && FNR < n) print "the WebAssembly output ends after " FNR " lines of " n }' \
      "$work/native" "$work/wasm" >&2
  fail "the WebAssembly build differs from the native one"
fi
[ "$native_passes" -eq "$wasm_passes" ] || fail "pass counts differ"
echo "$native_passes passes: frame, palette and sound hashes equal, native and WebAssembly"

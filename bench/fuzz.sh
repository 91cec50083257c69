#!/usr/bin/env bash
# Runs the fuzz targets (tests/fuzz, built with -DDEMO_FUZZ=ON: the loaders, BLASTER, the
# options and the recorder) side by side for a given time each and reports, per target, the
# executions, the coverage (libFuzzer's edge count "cov" and feature count "ft"), the corpus it
# grew and any failing input.
#
# Usage: bench/fuzz.sh FUZZ_BUILD [SECONDS] [DATA_BUILD] [TARGET...]
#   FUZZ_BUILD  the clang build with -DDEMO_FUZZ=ON (its fuzz/ folder holds the targets)
#   SECONDS     time per target, default 60
#   DATA_BUILD  an ordinary build whose audios/, font2/ and tests/modules/ seed the WAV, glyph
#               and module targets
#               (default: FUZZ_BUILD itself, when it has made the data files)
#   TARGET      wav module image glyph blaster options recorder (default: all seven)
# Environment: FUZZ_JOBS targets at once (default: all); FUZZ_WORK the folder for corpora,
# logs and failing inputs (default FUZZ_BUILD/fuzz-work; corpora grow from run to run).
# A failing input is copied to tests/fuzz/regressions/TARGET/ to become a regression case of
# the ordinary tests; the script then exits 1.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:?usage: bench/fuzz.sh FUZZ_BUILD [SECONDS] [DATA_BUILD] [TARGET...]}")
seconds=${2:-60}
data=$(realpath "${3:-$build}")
shift $(($# < 3 ? $# : 3))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(wav module image glyph blaster options recorder)
jobs=${FUZZ_JOBS:-${#targets[@]}}
work=${FUZZ_WORK:-$build/fuzz-work}
shared=$(cd "$here/.." && pwd)/shared

seeds() {
  local t=$1
  echo "$here/tests/fuzz/seeds/$t"
  [ -d "$here/tests/fuzz/regressions/$t" ] && echo "$here/tests/fuzz/regressions/$t"
  case $t in
    wav) [ -d "$data/audios" ] && echo "$data/audios" ;;
    glyph) [ -d "$data/font2" ] && echo "$data/font2" ;;
    module)
      [ -d "$data/tests/modules" ] && echo "$data/tests/modules"
      [ -d "$shared/fixtures/s3m" ] && echo "$shared/fixtures/s3m" ;;
  esac
  return 0
}

run() {
  local t=$1 dir=$work/$1
  mkdir -p "$dir/corpus" "$dir/failures"
  local extra=()
  [ "$t" = glyph ] && extra+=(-max_len=70000)  # the whole sheet, 320 x 192 bytes
  local inputs
  mapfile -t inputs < <(seeds "$t")
  # -timeout: an input that takes this long is a hang, reported like a crash.
  # The outer limit: a target that does not end (a sanitizer's report that hangs the process) fails.
  local status=0
  timeout -k 10 $((seconds + 120)) "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 \
    -artifact_prefix="$dir/failures/" "${extra[@]}" "$dir/corpus" "${inputs[@]}" >"$dir/log" 2>&1 || status=$?
  echo "$status" >"$dir/status"
}

for t in "${targets[@]}"; do
  [ -x "$build/fuzz/fuzz_$t" ] || { echo "no target $build/fuzz/fuzz_$t: build with -DDEMO_FUZZ=ON" >&2; exit 2; }
  rm -f "$work/$t/failures/"* 2>/dev/null || true
done

running=0
for t in "${targets[@]}"; do
  run "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

status=0
printf '%-8s %12s %9s %7s %7s %8s  %s\n' target executions exec/s cov ft corpus result
for t in "${targets[@]}"; do
  log=$work/$t/log
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corpus=$(find "$work/$t/corpus" -type f | wc -l)
  failures=("$work/$t/failures/"*)
  result=ok
  if [ -e "${failures[0]}" ]; then
    status=1
    mkdir -p "$here/tests/fuzz/regressions/$t"
    cp "${failures[@]}" "$here/tests/fuzz/regressions/$t/"
    result="FAILED: $(basename "${failures[0]}") (kept in tests/fuzz/regressions/$t; see $log)"
  elif [ "$(cat "$work/$t/status" 2>/dev/null)" = 124 ] || [ "$(cat "$work/$t/status" 2>/dev/null)" = 137 ]; then
    status=1
    result="FAILED: did not end within its time (see $log)"
  elif grep -q '^WARNING: ThreadSanitizer' "$log"; then
    status=1
    result="FAILED: ThreadSanitizer reported (see $log)"
  elif [ -z "$execs" ]; then
    status=1
    result="did not run: see $log"
  fi
  printf '%-8s %12s %9s %7s %7s %8s  %s\n' "$t" "${execs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "$corpus" "$result"
done
exit $status

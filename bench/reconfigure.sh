#!/usr/bin/env bash
# What a configure step costs a tree that is built: the README's commands in turn on one build
# folder, and what each then compiles and links (the WebAssembly build's objects and links
# included, when the folder makes one), with the wall time of configure and build:
#   1. the run command's configure again, on an unchanged tree;
#   2. the test command's (-DDEMO_WERROR=ON) after the run command's;
#   3. the run command's after the test command's;
#   4. the web page's (-DDEMO_WASM=ON; only where emscripten is installed);
#   5. a new build date (SOURCE_DATE_EPOCH a day later than the one of this run, or than now).
# The folder is left configured as it was (DEMO_WERROR, DEMO_WASM and the date of this run's
# environment: SOURCE_DATE_EPOCH, when set, or the clock's).
# Usage: bench/reconfigure.sh [build folder] [jobs]   (default build, 8)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
jobs=${2:-8}
[ -f "$build/CMakeCache.txt" ] || { echo "no configured build in $build: configure and build it first" >&2; exit 1; }
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
werror=$(cached DEMO_WERROR)
wasm=$(cached DEMO_WASM)
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# step LABEL [cmake arguments...]: configure with them, build, and say what was compiled.
step() {
  local label=$1 start end
  shift
  start=$(date +%s.%N)
  cmake -S "$here" -B "$build" "$@" >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
  cmake --build "$build" -j"$jobs" >>"$log" 2>&1 || { cat "$log" >&2; exit 1; }
  end=$(date +%s.%N)
  local compiled linked
  compiled=$(grep -c 'Building C\(XX\)\? object' "$log" || true)
  linked=$(grep -c 'Linking C\(XX\)\? ' "$log" || true)
  printf '%-58s %4d compiled %4d linked %7.1f s\n' "$label" "$compiled" "$linked" "$(echo "$end - $start" | bc)"
  # Which sources, when only a few.
  if [ "$compiled" -gt 0 ] && [ "$compiled" -le 6 ]; then
    grep -o 'Building C\(XX\)\? object .*' "$log" | sed 's/.*\.dir\//    /; s/\.o$//' | sort | uniq -c
  fi
}

cmake --build "$build" -j"$jobs" >/dev/null  # up to date first
step "1. run command's configure again (unchanged tree)"
step "2. test command's configure (-DDEMO_WERROR=ON) after it" -DDEMO_WERROR=ON
step "3. run command's configure (-DDEMO_WERROR=OFF) after that" -DDEMO_WERROR=OFF
if command -v emcmake >/dev/null && command -v node >/dev/null; then
  step "4. web page's configure (-DDEMO_WASM=ON)" -DDEMO_WASM=ON
fi
epoch=${SOURCE_DATE_EPOCH:-$(date +%s)}
SOURCE_DATE_EPOCH=$((epoch + 86400)) step "5. a new build date (SOURCE_DATE_EPOCH + 1 day)"
step "   back to this run's date and the folder's settings" -DDEMO_WERROR="$werror" -DDEMO_WASM="$wasm"

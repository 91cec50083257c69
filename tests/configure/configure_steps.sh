#!/usr/bin/env bash
# The README's configure steps (the run, test and web page commands' `cmake -S . -B build ...`,
# read from the README itself) in turn on one scratch build folder, configured and never
# compiled: none may change a compiler flag or a build rule that another's build compiled
# with (the flags.make and build.make files keep their time stamps), the credits' build date
# is written again only for a new SOURCE_DATE_EPOCH, and after a configure that left the
# WebAssembly build out the web page's command still has its target.
# Usage: configure_steps.sh SOURCE_DIR CMAKE yes|no (whether emscripten and Node are installed)
set -uo pipefail
src=$1
cmake=$2
web=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/configure_steps.XXXXXX")
trap 'rm -rf "$work"' EXIT
build=$work/build
failed=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failed=1; fi
}

# The arguments after `cmake -S . -B build` of the README's one command line that matches.
args_of() {
  local lines
  lines=$(grep -E '^    .*cmake -S \. -B build( |$)' "$src/README.md" | grep -E -- "$1")
  if [ "$(printf '%s\n' "$lines" | grep -c .)" != 1 ]; then
    echo "FAIL the README has one command line that matches '$1'" >&2
    exit 1
  fi
  printf '%s\n' "$lines" | sed -E 's/.*cmake -S \. -B build//; s/ *&&.*//'
}
run_args=$(args_of '&& build/demo') || exit 1
test_args=$(args_of 'ctest') || exit 1
web_args=$(args_of '--target demo_wasm') || exit 1
echo "run command: cmake -S . -B build$run_args"
echo "test command: cmake -S . -B build$test_args"
echo "web page command: cmake -S . -B build$web_args"

configure() {  # configure ARGS... (word-split on purpose: the README's arguments)
  if ! "$cmake" -S "$src" -B "$build" "$@" >"$work/configure.log" 2>&1; then
    cat "$work/configure.log"
    echo "FAIL cmake -S . -B build $*"
    exit 1
  fi
}
# What the build compiles with and by: every target's flags and rules, with their times.
rules() { find "$build" \( -name flags.make -o -name build.make \) -printf '%T@ %p\n' | sort -k2; }
# Builds only the credits' date source (no compiler runs); says whether it was written.
date_written() {
  TZ=UTC "$cmake" --build "$build" --target credits_date >"$work/date.log" 2>&1 || cat "$work/date.log"
  grep -q "Writing the credits' build date" "$work/date.log"
}
date_is() { grep -qF "\"$1\"" "$build/scenes/credits_date.cpp" && grep -qF "\"$2\"" "$build/scenes/credits_date.cpp"; }
same() { cmp -s "$1" "$2"; }
not() { ! "$@"; }

unset SOURCE_DATE_EPOCH
# shellcheck disable=SC2086
configure $run_args
rules >"$work/rules.0"
check "the run command's first configure writes the date" date_written
configure $run_args
rules >"$work/rules.1"
check "the run command's configure again changes no flag or rule" same "$work/rules.0" "$work/rules.1"
check "and writes no new date" not date_written
configure $test_args
rules >"$work/rules.2"
check "the test command's configure after it changes no flag or rule" same "$work/rules.1" "$work/rules.2"
check "and writes no new date" not date_written
configure $run_args
rules >"$work/rules.3"
check "the run command's configure after that changes no flag or rule" same "$work/rules.2" "$work/rules.3"

SOURCE_DATE_EPOCH=1766000000 configure $run_args
check "a SOURCE_DATE_EPOCH writes its date" date_written
check "Dec 17 2025 19:33:20 for 1766000000" date_is "Dec 17 2025" "19:33:20"
SOURCE_DATE_EPOCH=1766000000 configure $run_args
check "the same one again writes none" not date_written
SOURCE_DATE_EPOCH=1766086400 configure $run_args
check "another one writes its own" date_written
check "Dec 18 2025 19:33:20 for 1766086400" date_is "Dec 18 2025" "19:33:20"
rules >"$work/rules.4"
check "and changes no flag or rule" same "$work/rules.3" "$work/rules.4"

if [ "$web" = yes ]; then
  configure -DDEMO_WASM=OFF  # as a configure without emscripten leaves the folder
  configure $web_args
  "$cmake" --build "$build" --target help >"$work/targets.txt" 2>&1
  check "the web page's command after a folder without the WebAssembly build has demo_wasm" \
    grep -q '\.\.\. demo_wasm$' "$work/targets.txt"
fi
exit $failed

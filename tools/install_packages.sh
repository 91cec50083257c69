#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those missing: with no argument what
# the program needs to build and run; with --tests also what the tests and benchmarks need;
# with --fuzz also clang and its libFuzzer runtime (tests/fuzz); with --wasm also Debian's
# emscripten and Node, for the WebAssembly build, its test and the web page, and Debian's
# headless Chromium for the page's test (nothing else is downloaded: the build uses no
# emscripten port, the tests no npm package). Uses sudo unless run as root.
# Usage: tools/install_packages.sh [--tests] [--fuzz] [--wasm]
set -euo pipefail
packages=(build-essential cmake pkg-config libsdl2-dev libpng-dev zlib1g-dev)
for option in "$@"; do
  case $option in
    --tests) packages+=(libgtest-dev libbenchmark-dev ffmpeg mpv xvfb xauth openmpt123 sox) ;;
    --fuzz) packages+=(clang libclang-rt-dev) ;;
    --wasm) packages+=(emscripten nodejs chromium-headless-shell) ;;
    *) echo "usage: $0 [--tests] [--fuzz] [--wasm]" >&2; exit 2 ;;
  esac
done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}" >&2
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null

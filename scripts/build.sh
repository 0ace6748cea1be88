#!/usr/bin/env bash
# Configures and builds into build/ (or build-sanitize/ with --sanitize, build-release/ with
# --release, build-tsan/ with --tsan). Warnings are errors here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"

dir="$root/build"
opts=(-DKV_WERROR=ON)
case "${1:-}" in
  --sanitize)
    dir="$root/build-sanitize"
    opts+=(-DKV_SANITIZE=ON -DKV_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug) ;;
  --tsan)
    # Qt is not built with ThreadSanitizer: its backend and tests stay in the ordinary build.
    dir="$root/build-tsan"
    opts+=(-DKV_TSAN=ON -DKV_BUILD_BENCH=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON) ;;
  --release)
    dir="$root/build-release"
    opts+=(-DCMAKE_BUILD_TYPE=Release) ;;
esac
cmake -S "$root" -B "$dir" -G Ninja "${opts[@]}" >/dev/null
cmake --build "$dir" --parallel "$(nproc)"

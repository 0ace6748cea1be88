#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ (libFuzzer, ASan, UBSan) and runs each on
# its corpus for a fixed time (FUZZ_SECONDS, default 30). The corpus grown meanwhile stays in
# build-fuzz/grown/<target>/; scripts/fuzz.sh --merge folds it into fuzz/corpus/ by hand.
# A crash leaves its input in build-fuzz/crashes/<target>/ and fails the run.
#   scripts/fuzz.sh [--merge] [target...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build-fuzz"
seconds=${FUZZ_SECONDS:-30}
merge=0
if [ "${1:-}" = "--merge" ]; then merge=1; shift; fi

CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DKV_FUZZ=ON -DKV_WERROR=ON -DKV_BUILD_TESTS=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON >/dev/null
cmake --build "$dir" --parallel "$(nproc)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$root"/fuzz/*_fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=()
for t in "${targets[@]}"; do
  corpus="$root/fuzz/corpus/$t"
  grown="$dir/grown/$t"
  mkdir -p "$corpus" "$grown" "$dir/crashes/$t"
  if [ $merge = 1 ]; then
    # Keeps only what adds coverage to the corpus in the repository.
    "$dir/bin/$t" -merge=1 "$corpus" "$grown" 2>&1 | tail -n 1
    continue
  fi
  start=$(date +%s)
  log="$dir/$t.log"
  # A server thread may still hold what an input sent when the input returns: for the targets
  # that talk to one, leaks are looked for at exit only, not after each input.
  per_input_leaks=1
  case $t in printer_frames_fuzz|remote_client_fuzz) per_input_leaks=0 ;; esac
  if "$dir/bin/$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
      -detect_leaks=$per_input_leaks \
      -artifact_prefix="$dir/crashes/$t/" "$grown" "$corpus" >"$log" 2>&1; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
    echo "$t: $runs inputs in $(( $(date +%s) - start )) s, no crash"
  else
    echo "$t: FAILED, see $log and $dir/crashes/$t/"
    grep -m 5 -E 'ERROR|fuzz check failed|runtime error' "$log" || true
    failed+=("$t")
  fi
done
[ ${#failed[@]} -eq 0 ] || { echo "crashes: ${failed[*]}"; exit 1; }

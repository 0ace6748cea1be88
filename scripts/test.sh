#!/usr/bin/env bash
# Builds and runs every test. --sanitize does the same under ASan and UBSan, --release on the
# optimised Release build, --tsan under ThreadSanitizer (without the Qt backend). The tests that
# need PostgreSQL run on a throwaway cluster (scripts/pg_cluster.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh" "$@"
dir="$root/build"
[ "${1:-}" = "--sanitize" ] && dir="$root/build-sanitize"
[ "${1:-}" = "--release" ] && dir="$root/build-release"
[ "${1:-}" = "--tsan" ] && dir="$root/build-tsan"
# Nothing waits on a desktop: kvhost shows text, the windowed backend's tests draw offscreen.
unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
# Reports in libraries we do not build are kept out by name, each with its reason, there.
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The PostgreSQL tests run against a throwaway cluster; on CI they must not be skipped.
[ -n "${CI:-}" ] && export KORVEL_REQUIRE_PG=${KORVEL_REQUIRE_PG:-1}
bash "$root/scripts/pg_cluster.sh" ctest --test-dir "$dir" --output-on-failure --parallel "$(nproc)" --timeout 600

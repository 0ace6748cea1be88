#!/usr/bin/env bash
# The load test: builds the Release build (build-release/, as scripts/build.sh --release) and
# runs kvload once: kvprinterd serving 50 remote workstations and 16 host threads on a demo
# database for LOAD_SECONDS (default 60). Fails on any error, any receipt lost or doubled, or
# memory that grows after the warm-up. kvload --keep leaves its folder for a look.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh" --release
export LOAD_SECONDS=${LOAD_SECONDS:-60}
"$root/build-release/bin/kvload" "$@"

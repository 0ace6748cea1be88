#!/usr/bin/env bash
# Builds when needed and runs the demo on the embedded default database and the simulated printer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh"
# --ui qt|text goes to kvhost before the command: bash scripts/demo.sh --ui qt shows real windows.
ui=()
if [ "${1:-}" = "--ui" ] && [ $# -ge 2 ]; then
  ui=(--ui "$2")
  shift 2
fi
exec "$root/build/bin/kvhost" "${ui[@]}" demo "$@"

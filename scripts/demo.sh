#!/usr/bin/env bash
# Builds when needed and runs the demo on the embedded default database and the simulated printer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh"
exec "$root/build/bin/kvhost" demo "$@"

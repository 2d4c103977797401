#!/usr/bin/env bash
# Runs bench/bridge_roundtrip_bench.mjs against the real program on a display
# of its own. usage: bench/bridge_roundtrip_bench.sh [build/tessery]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tessery=$(realpath "${1:-$here/../build/tessery}")
BRIDGE_SESSION_SCRIPT="$here/bridge_roundtrip_bench.mjs" \
  exec "$here/../tests/window/bridge_window_test.sh" "$tessery"

#!/usr/bin/env bash
# The page's bridge in the real program on a display of its own, driven
# through WebKitWebDriver.
#
# usage: bridge_window_test.sh TESSERY
set -euo pipefail
tessery=$1
work=$(mktemp -d /tmp/tessery-bridge.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"

export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

port=$(node -e 'const s=require("net").createServer().listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})')
TESSERY_AUTOMATION=1 WebKitWebDriver --port="$port" > "$work/driver.log" 2>&1 &
pids+=($!)
script=${BRIDGE_SESSION_SCRIPT:-$(dirname "$0")/bridge_session.mjs}
TESSERY="$tessery" PORT="$port" timeout 180 node "$script" ||
  { sed 's/^/driver: /' "$work/driver.log" >&2; echo "FAIL: the bridge session failed" >&2; exit 1; }

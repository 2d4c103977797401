#!/usr/bin/env bash
# The window and event operations in the real program, on a display of its
# own with a light window manager, driven through WebKitWebDriver.
#
# usage: ops_window_test.sh CASE TESSERY SEND_CLOSE
set -euo pipefail
case_name=$1 tessery=$2 send_close=$3
work=$(mktemp -d /tmp/tessery-ops.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

command -v openbox > /dev/null || { echo "SKIP: openbox is not installed"; exit 77; }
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

openbox --sm-disable > "$work/openbox.log" 2>&1 &
pids+=($!)

# The driver starts the program; this wrapper keeps its exit code.
cat > "$work/tessery" <<WRAP
#!/bin/sh
"$tessery" "\$@"
echo \$? > "$work/exit-code"
WRAP
chmod +x "$work/tessery"

port=$(node -e 'const s=require("net").createServer().listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})')
TESSERY_AUTOMATION=1 WebKitWebDriver --port="$port" > "$work/driver.log" 2>&1 &
pids+=($!)
TESSERY="$work/tessery" PORT="$port" WORK="$work" SEND_CLOSE="$send_close" CASE="$case_name" \
  timeout 180 node "$(dirname "$0")/ops_session.mjs" ||
  { sed 's/^/driver: /' "$work/driver.log" >&2; echo "FAIL: ops session $case_name" >&2; exit 1; }

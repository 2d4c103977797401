#!/usr/bin/env bash
# The window and event operations in the real program, on a display of its
# own with a light window manager, driven through WebKitWebDriver.
#
# usage: ops_window_test.sh CASE TESSERY SEND_CLOSE
set -euo pipefail
case_name=$1 tessery=$2 send_close=$3
command -v openbox > /dev/null || { echo "SKIP: openbox is not installed"; exit 77; }
source "$(dirname "$0")/window_test_setup.sh"

openbox --sm-disable > "$work/openbox.log" 2>&1 &
pids+=($!)

# The driver starts the program; this wrapper keeps its exit code.
cat > "$work/tessery" <<WRAP
#!/bin/sh
"$tessery" "\$@"
echo \$? > "$work/exit-code"
WRAP
chmod +x "$work/tessery"

driver_session "$(dirname "$0")/ops_session.mjs" 180 TESSERY="$work/tessery" WORK="$work" \
  SEND_CLOSE="$send_close" CASE="$case_name"

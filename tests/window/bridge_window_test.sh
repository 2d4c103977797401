#!/usr/bin/env bash
# The page's bridge in the real program on a display of its own, driven
# through WebKitWebDriver.
#
# usage: bridge_window_test.sh TESSERY
set -euo pipefail
tessery=$1
source "$(dirname "$0")/window_test_setup.sh"

driver_session "${BRIDGE_SESSION_SCRIPT:-$(dirname "$0")/bridge_session.mjs}" 180 TESSERY="$tessery"

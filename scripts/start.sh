#!/usr/bin/env bash
# Sets everything up, builds Tessery and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build
exec build/tessery "$@"

#!/usr/bin/env bash
# Builds the bridge's libFuzzer targets with clang and runs each for a
# bounded time (FUZZ_SECONDS, default 45) from its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-45}
build=${FUZZ_BUILD_DIR:-build-fuzz}

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSERY_BUILD_FUZZ=ON -DTESSERY_BUILD_TESTS=OFF -DTESSERY_BUILD_BENCH=OFF \
  -DTESSERY_SANITIZE=ON >/dev/null
cmake --build "$build" -j4 --target bridge_ipc_request_fuzz bridge_message_fuzz \
  bridge_drop_payload_fuzz

work=$(mktemp -d /tmp/tessery-fuzz.XXXXXX)
trap 'rm -rf "$work"' EXIT
for target in ipc_request message drop_payload; do
  echo "== fuzz: $target (${seconds}s)"
  mkdir -p "$work/$target"
  cp fuzz/corpus/$target/* "$work/$target/"
  "$build/fuzz/bridge_${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=4096 -print_final_stats=1 -artifact_prefix="$work/" "$work/$target" 2>&1 | tail -n 12
done

#!/usr/bin/env bash
# Sets everything up and runs every test: the host's unit and window tests
# (also under AddressSanitizer and UndefinedBehaviorSanitizer), the page's
# tests, the browser tests in Chromium and the end-to-end tests of the real
# program under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

export TESSERY_TEST_ROOT=${TESSERY_TEST_ROOT:-$(mktemp -d /tmp/tessery-test.XXXXXX)}
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp")

echo "== format"
npm run --silent format:check

echo "== page: type check and unit tests"
npx tsc -p page
npm run --silent test:page

echo "== host: build"
scripts/build.sh build
scripts/build.sh build-asan -DTESSERY_SANITIZE=ON -DTESSERY_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug

echo "== host: tests"
"${xvfb[@]}" ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 300
echo "== host: tests under sanitizers"
ASAN_OPTIONS=detect_leaks=0 "${xvfb[@]}" ctest --test-dir build-asan --output-on-failure -j"$(nproc)" --timeout 600 -LE no-sanitizer

if [ -f tests/browser/vitest.config.ts ]; then
  echo "== page in Chromium"
  npm run --silent test:browser
fi
if [ -f tests/e2e/vitest.config.ts ]; then
  echo "== the real program, end to end"
  TESSERY_BINARY="$PWD/build/tessery" "${xvfb[@]}" npm run --silent test:e2e
fi
echo "== benchmarks, one quick round each (no targets judged)"
scripts/bench.sh --quick
if [ -x scripts/fuzz.sh ]; then
  echo "== fuzzing (bounded)"
  scripts/fuzz.sh
fi
echo "== all tests passed"

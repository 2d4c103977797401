#!/usr/bin/env bash
# Sets everything up and runs every test: the host's unit and window tests
# (also under AddressSanitizer and UndefinedBehaviorSanitizer), the page's
# tests, the browser tests in Chromium, the end-to-end tests of the real
# program under Xvfb, the Debian package (made, checked by lintian, installed,
# started, purged) and a clang build of the core and its unit tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

export TESSERY_TEST_ROOT=${TESSERY_TEST_ROOT:-$(mktemp -d /tmp/tessery-test.XXXXXX)}
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp")

echo "== format"
npm run --silent format:check
git ls-files -z -- src context tests bench tools fuzz | grep -zE '\.(c|cpp|h)$' |
  xargs -0 clang-format --dry-run --Werror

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
echo "== host: unit tests of the threaded parts under ThreadSanitizer"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DTESSERY_SANITIZE_THREAD=ON -DTESSERY_BUILD_BENCH=OFF > /dev/null
cmake --build build-tsan -j"$(nproc)" --target tessery_unit_tests
# The runtime cannot place its shadow memory under the wider address
# randomisation of some kernels; it runs without randomisation there.
tsan=()
[ "$(cat /proc/sys/vm/mmap_rnd_bits 2> /dev/null || echo 28)" -le 28 ] || tsan=(setarch "$(uname -m)" -R)
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "${tsan[@]}" ctest --test-dir build-tsan --output-on-failure -j"$(nproc)" --timeout 600 -L unit

# The clang build (the core, the compiled-in page files and the unit tests)
# runs beside the package test, which waits mostly on apt and lintian.
echo "== host: clang build of the core, the page files and the unit tests (in the background)"
clang_log="$TESSERY_TEST_ROOT/clang-build.log"
(CC=clang CXX=clang++ cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=Debug -DTESSERY_BUILD_BENCH=OFF &&
  cmake --build build-clang -j"$(nproc)" --target tessery_unit_tests tessery_page_files &&
  ctest --test-dir build-clang --output-on-failure -j"$(nproc)" --timeout 300 -L unit) > "$clang_log" 2>&1 &
clang_pid=$!
echo "== the Debian package: make, lintian, install, start, purge"
tests/package/package_test.sh build
wait "$clang_pid" || { cat "$clang_log"; echo "FAIL: the clang build" >&2; exit 1; }
echo "ok: the clang build and its unit tests"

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

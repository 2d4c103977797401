#!/usr/bin/env bash
# Builds a release of Tessery and makes its Debian package,
# dist/tessery_<version>_<arch>.deb, which installs with
# `apt install ./dist/tessery_<version>_<arch>.deb`.
#
# usage: scripts/package.sh [BUILD_DIR [OUT_DIR]]
#   BUILD_DIR  build-package by default: the release build (RelWithDebInfo, as
#              scripts/build.sh makes it, with Debian's hardening flags)
#              without the tests and benchmarks; a
#              folder that is configured already (build/, say) is packaged with
#              the configuration it has. The package's files are stripped either way.
#   OUT_DIR    dist by default
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-package}
out=${2:-dist}
scripts/setup.sh

if [ "$dir" = build-package ] || [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSERY_BUILD_TESTS=OFF \
    -DTESSERY_BUILD_BENCH=OFF > /dev/null
fi
cmake --build "$dir" -j"$(nproc)"

rm -rf "$dir/cpack"
cpack --config "$dir/CPackConfig.cmake" -B "$dir/cpack" > "$dir/cpack.log" ||
  { cat "$dir/cpack.log" >&2; exit 1; }
debs=("$dir"/cpack/*.deb)
if [ ${#debs[@]} != 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "cpack made no single package" >&2
  exit 1
fi
mkdir -p "$out"
cp "${debs[0]}" "$out/"
echo "$out/$(basename "${debs[0]}")"

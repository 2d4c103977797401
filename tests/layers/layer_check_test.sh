#!/usr/bin/env bash
# The build's layer check: each case is one source file in a small tree and
# whether the check lets it through. The real tree passes in every build.
#
# usage: tests/layers/layer_check_test.sh
set -euo pipefail
script=$(realpath "$(dirname "$0")/../../cmake/layer_check.cmake")
work=$(mktemp -d /tmp/tessery-layers.XXXXXX)
trap 'rm -rf "$work"' EXIT

# expected | file | include line
cases=(
  'pass|src/lib/core/ops/a.cpp|#include "core/protocol.h"'
  'pass|src/lib/core/ops/a.cpp|#include "beside.h"'
  'pass|src/lib/core/ops/a.cpp|#include <nlohmann/json.hpp>'
  'pass|context/a.cpp|#include "core/result.h"'
  'pass|src/lib/app/a.cpp|#include "context/config.h"'
  'pass|src/lib/platform/a.cpp|#include "core/host_window.h"'
  'pass|src/lib/platform/a.cpp|#include <gtk/gtk.h>'
  'pass|src/lib/run.cpp|#include "platform/app_window.h"'
  'fail|src/lib/core/ops/a.cpp|#include "platform/app_window.h"'
  'fail|src/lib/core/ops/a.cpp|  #  include <app/wiring.h>'
  'fail|src/lib/core/a.h|#include "context/config.h"'
  'fail|src/lib/core/ops/a.cpp|#include "run.h"'
  'fail|src/lib/core/ops/a.cpp|#include "generated/page_files.h"'
  'fail|context/a.cpp|#include "app/startup.h"'
  'fail|src/lib/platform/a.cpp|#include "app/startup.h"'
  'fail|src/lib/platform/a.cpp|#include "context/config.h"'
  'fail|src/lib/app/a.cpp|#include "platform/app_window.h"'
)

failures=0
for entry in "${cases[@]}"; do
  IFS='|' read -r expected file line <<< "$entry"
  root="$work/tree"
  rm -rf "$root"
  mkdir -p "$root/$(dirname "$file")"
  printf '%s\n' "$line" > "$root/$file"
  touch "$root/$(dirname "$file")/beside.h"
  if cmake -DROOT="$root" -P "$script" > "$work/out" 2>&1; then got=pass; else got=fail; fi
  if [ "$got" != "$expected" ]; then
    echo "FAIL: $file with '$line': expected $expected, got $got" >&2
    cat "$work/out" >&2
    failures=$((failures + 1))
  elif [ "$got" = fail ] && ! grep -qF "$file" "$work/out"; then
    echo "FAIL: the report for '$line' does not name $file" >&2
    cat "$work/out" >&2
    failures=$((failures + 1))
  fi
done
[ "$failures" = 0 ] || exit 1
echo "ok: the layer check"

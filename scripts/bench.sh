#!/usr/bin/env bash
# Builds what the benchmarks need, runs every benchmark (host, the page in Node and in Chromium,
# the real program under Xvfb) and prints one table: figure, Tessery, baseline, ratio, target,
# met or not. Each benchmark prints one line per figure,
#   bench-result: {"figure":...,"tessery":...,"baseline":...,"unit":"ms","target":...}
# and the table is made of those lines (ratio = tessery / baseline, met when ratio <= target).
#
# usage: scripts/bench.sh [--quick]    (or BENCH_QUICK=1)
# A listed benchmark that ends without printing a result line (one whose file is missing, one that
# skipped, one that only printed its own summary) counts as failed, in both modes. The quick mode
# runs one short round of each benchmark, judges no target and fails only when a benchmark fails;
# the full mode also fails when a target is missed.
set -uo pipefail
cd "$(dirname "$0")/.."
quick=0
if [ "${1:-}" = --quick ] || { [ -n "${BENCH_QUICK:-}" ] && [ "${BENCH_QUICK}" != 0 ]; }; then
  quick=1
  export BENCH_QUICK=1
else
  unset BENCH_QUICK
fi
build=${BENCH_BUILD_DIR:-build}
xvfb="xvfb-run -a -s '-screen 0 1280x1024x24 -nolisten tcp'"

# The benchmarks, one a line: a name, the file that must exist for it to run, and the command,
# run from the repository root with bash; separated by "|".
benchmarks="
host page serving|$build/bench/host_page_serving_bench|$build/bench/host_page_serving_bench
host start-up to document loaded|$build/bench/host_startup_bench|$xvfb $build/bench/host_startup_bench $build/bench/host_startup_probe $build/bench/host_minimal_window
host file write|$build/bench/ops_fs_write_bench|$build/bench/ops_fs_write_bench
host permission decision|$build/bench/permissions_authority_bench|$build/bench/permissions_authority_bench
page tree operations|bench/page/model_tree_results.mjs|node bench/page/model_tree_results.mjs
page board-file save in Node|bench/page/boardfile_save_results.mjs|node bench/page/boardfile_save_results.mjs
page drag in Chromium|bench/page/drag_move/vitest.config.ts|npx vitest run --config bench/page/drag_move/vitest.config.ts
page keystroke in Chromium|bench/page/view_keystroke/vitest.config.ts|npx vitest run --config bench/page/view_keystroke/vitest.config.ts
program start-up and memory|bench/e2e/boardfile_startup.mjs|$xvfb node bench/e2e/boardfile_startup.mjs $build/tessery $build/bench/host_minimal_window
program typing|bench/e2e/board_typing.bench.ts|TESSERY_BINARY=$PWD/$build/tessery $xvfb npx vitest run --config bench/e2e/vitest.config.ts board_typing
program edit mode on large boards|bench/e2e/board_edit_mode.bench.ts|TESSERY_BINARY=$PWD/$build/tessery $xvfb npx vitest run --config bench/e2e/vitest.config.ts board_edit_mode
program drops on large boards|bench/e2e/board_drop.bench.ts|TESSERY_BINARY=$PWD/$build/tessery $xvfb npx vitest run --config bench/e2e/vitest.config.ts board_drop
program typing in a note of 1 MiB|bench/e2e/note_typing.bench.ts|TESSERY_BINARY=$PWD/$build/tessery $xvfb npx vitest run --config bench/e2e/vitest.config.ts note_typing
program start-up and memory on large boards|bench/e2e/board_startup.bench.ts|TESSERY_BINARY=$PWD/$build/tessery $xvfb npx vitest run --config bench/e2e/vitest.config.ts board_startup
program start-up on one group of many sub-groups|bench/e2e/board_subgroups.bench.ts|TESSERY_BINARY=$PWD/$build/tessery $xvfb npx vitest run --config bench/e2e/vitest.config.ts board_subgroups
program command round trip|bench/bridge_roundtrip_bench.sh|bench/bridge_roundtrip_bench.sh $build/tessery
"

logs=$(mktemp -d /tmp/tessery-bench.XXXXXX)
trap 'rm -rf "$logs"' EXIT

echo "== build"
scripts/build.sh "$build" > "$logs/build.log" 2>&1 || {
  cat "$logs/build.log" >&2
  echo "FAIL: the build failed" >&2
  exit 1
}
results="$logs/results"
: > "$results"
status="$logs/status"
: > "$status"
i=0
while IFS='|' read -r name needs command; do
  [ -n "$name" ] || continue
  i=$((i + 1))
  if [ ! -e "$needs" ]; then
    echo "== $name: not run ($needs is missing)"
    echo "$name|failed (not run: $needs is missing)" >> "$status"
    continue
  fi
  echo "== $name"
  start=$SECONDS
  bash -c "$command" > "$logs/$i.log" 2>&1
  code=$?
  # Colour codes of a console reporter may sit in front of a line.
  sed 's/\x1b\[[0-9;]*m//g' "$logs/$i.log" > "$logs/$i.plain"
  grep '^bench-result: ' "$logs/$i.plain" | sed "s/^bench-result: //" >> "$results"
  if [ "$code" -ne 0 ]; then
    echo "$name|failed" >> "$status"
    tail -30 "$logs/$i.log" | sed 's/^/  /'
  elif ! grep -q '^bench-result: ' "$logs/$i.plain"; then
    echo "$name|failed (no result line)" >> "$status"
    tail -30 "$logs/$i.log" | sed 's/^/  /'
  else
    echo "$name|ran in $((SECONDS - start)) s" >> "$status"
  fi
done <<< "$benchmarks"

node - "$results" "$status" "$quick" <<'NODE'
const { readFileSync } = require("node:fs");
const [resultsFile, statusFile, quickText] = process.argv.slice(2);
const quick = quickText === "1";
const rows = readFileSync(resultsFile, "utf8").split("\n").filter(Boolean).map((line) => {
  try {
    return JSON.parse(line);
  } catch {
    return { figure: `unreadable: ${line}`, tessery: NaN, baseline: NaN, unit: "", target: null };
  }
});
const number = (x) => (Number.isFinite(x) ? (Math.abs(x) >= 100 ? x.toFixed(1) : x.toPrecision(4)) : "-");
let missed = 0;
const table = [["figure", "tessery", "baseline", "unit", "ratio", "target", "met"]];
for (const r of rows) {
  const ratio = r.tessery / r.baseline;
  let met = "-";
  if (typeof r.target === "number" && Number.isFinite(ratio)) {
    met = ratio <= r.target ? "yes" : "NO";
    if (!quick && met === "NO") missed++;
  }
  if (quick && met !== "-") met = `(${met})`;
  table.push([r.figure, number(r.tessery), number(r.baseline), r.unit, Number.isFinite(ratio) ? ratio.toFixed(3) : "-",
    typeof r.target === "number" ? r.target.toFixed(2) : "-", met]);
}
const widths = table[0].map((_, c) => Math.max(...table.map((row) => row[c].length)));
console.log("");
for (const row of table) {
  console.log(row.map((cell, c) => (c === 0 || c === 3 || c === 6 ? cell.padEnd(widths[c]) : cell.padStart(widths[c]))).join("  "));
}
console.log("");
const statuses = readFileSync(statusFile, "utf8").split("\n").filter(Boolean).map((l) => l.split("|"));
for (const [name, state] of statuses) console.log(`  ${name}: ${state}`);
const failed = statuses.filter(([, s]) => s.startsWith("failed")).length;
if (quick) {
  console.log("quick mode: one round each, targets not judged");
  process.exit(failed ? 1 : 0);
}
if (missed) console.log(`${missed} target(s) missed`);
process.exit(failed || missed ? 1 : 0);
NODE

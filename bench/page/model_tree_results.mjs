// Runs the tree operation benchmarks and prints each operation's median time against the median
// of the bare walk of every row in the same group of the same run, one line per figure for the
// benchmark collector. BENCH_QUICK=1 runs each case once.
// Run from the repository root: node bench/page/model_tree_results.mjs
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const FIGURES = [
  ["change one row of 10,000 in 100 groups", "mapRow", "mapRow, 10,000 rows"],
  ["move one row within its group", "takeItem + insertAt", "takeItem + insertAt, 10,000 rows"],
];
const BASELINE = "bare walk of every row";
const TARGET = 1.5;

const folder = mkdtempSync(join(tmpdir(), "tessery-model-bench-"));
const report = join(folder, "report.json");
try {
  const run = spawnSync(
    "npx",
    [
      "vitest",
      "bench",
      "--config",
      "page/vite.config.ts",
      "--dir",
      "bench/page",
      "--run",
      "model_tree",
      "--outputJson",
      report,
    ],
    { stdio: ["ignore", "inherit", "inherit"], env: process.env },
  );
  if (run.status !== 0) process.exit(run.status ?? 1);
  const groups = JSON.parse(readFileSync(report, "utf8")).files.flatMap((file) => file.groups);
  for (const [group, name, figure] of FIGURES) {
    const found = groups.find((g) => g.fullName.endsWith(`> ${group}`));
    const median = (bench) => found?.benchmarks.find((b) => b.name === bench)?.median;
    const tessery = median(name);
    const baseline = median(BASELINE);
    if (tessery === undefined || baseline === undefined) {
      console.error(`no result for ${name} in "${group}"`);
      process.exit(1);
    }
    const line = { figure, tessery, baseline, unit: "ms", target: TARGET };
    console.log(`bench-result: ${JSON.stringify(line)}`);
  }
} finally {
  rmSync(folder, { recursive: true, force: true });
}

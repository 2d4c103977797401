// Runs one of the page's Vitest benchmark files in Node and hands back the median of each of its
// cases, for the runners that turn them into result lines.
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

/**
 * Runs the benchmark files of bench/page whose names contain `filter`, from the repository root;
 * returns a function from a describe block's name and a case's name to the case's median in ms,
 * which ends the process with an error when the run has no such case. A failed run ends the
 * process with its status.
 */
export function runVitestBench(filter) {
  const folder = mkdtempSync(join(tmpdir(), "tessery-page-bench-"));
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
        filter,
        "--outputJson",
        report,
      ],
      { stdio: ["ignore", "inherit", "inherit"], env: process.env },
    );
    if (run.status !== 0) process.exit(run.status ?? 1);
    const groups = JSON.parse(readFileSync(report, "utf8")).files.flatMap((file) => file.groups);
    return (group, name) => {
      const found = groups.find((g) => g.fullName.endsWith(`> ${group}`));
      const median = found?.benchmarks.find((b) => b.name === name)?.median;
      if (median === undefined) {
        console.error(`no result for ${name} in "${group}"`);
        process.exit(1);
      }
      return median;
    };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

/** Prints the collector's line for one figure. */
export function printResult(figure, tessery, baseline, unit, target) {
  console.log(`bench-result: ${JSON.stringify({ figure, tessery, baseline, unit, target })}`);
}

// Runs the tree operation benchmarks and prints each operation's median time against the median
// of the bare walk of every row in the same group of the same run, one line per figure for the
// benchmark collector. BENCH_QUICK=1 runs each case once.
// Run from the repository root: node bench/page/model_tree_results.mjs
import { printResult, runVitestBench } from "./vitest_bench.mjs";

const FIGURES = [
  ["change one row of 10,000 in 100 groups", "mapRow", "mapRow, 10,000 rows"],
  ["move one row within its group", "takeItem + insertAt", "takeItem + insertAt, 10,000 rows"],
];
const BASELINE = "bare walk of every row";
const TARGET = 1.5;

const median = runVitestBench("model_tree");
for (const [group, name, figure] of FIGURES) {
  printResult(figure, median(group, name), median(group, BASELINE), "ms", TARGET);
}

// Runs the board-file save benchmark and prints saveNow's median against the median of
// JSON.stringify and a bare write of the same board, for the benchmark collector. The figure has
// no target of its own. BENCH_QUICK=1 runs each case once.
// Run from the repository root: node bench/page/boardfile_save_results.mjs
import { printResult, runVitestBench } from "./vitest_bench.mjs";

const GROUP = "save a board of 5000 rows";
const median = runVitestBench("boardfile_save");
printResult(
  "board-file save, 5,000 rows (Node)",
  median(GROUP, "saveNow"),
  median(GROUP, "JSON.stringify and a bare write of the same bytes"),
  "ms",
  null,
);

// The one machine-readable line per figure that the benchmark collector reads, and the
// summaries the benchmarks report.

export function benchResult(
  figure: string,
  tessery: number,
  baseline: number,
  unit: string,
  target: number | null,
): void {
  console.log(`bench-result: ${JSON.stringify({ figure, tessery, baseline, unit, target })}`);
}

export function median(values: readonly number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

/**
 * The mean of the middle half of the values: as robust as the median against the odd slow
 * round on a busy machine, and finer than it where the browser's clock is coarse (WebKit's
 * gives whole milliseconds, Chromium's a tenth of one).
 */
export function middleMean(values: readonly number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const quarter = Math.floor(sorted.length / 4);
  const middle = sorted.slice(quarter, sorted.length - quarter);
  return middle.reduce((sum, value) => sum + value, 0) / middle.length;
}

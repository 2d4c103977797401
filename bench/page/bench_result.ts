// The one machine-readable line per figure that the benchmark collector reads.

export function benchResult(
  figure: string,
  tessery: number,
  baseline: number,
  unit: string,
  target: number,
): void {
  console.log(`bench-result: ${JSON.stringify({ figure, tessery, baseline, unit, target })}`);
}

export function median(values: readonly number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

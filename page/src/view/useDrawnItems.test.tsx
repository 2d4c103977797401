import { act, renderHook } from "@testing-library/react";
import type { BoardItem } from "../model";
import { group, titledRow } from "../test/boards";
import { FIRST_ROWS, STEP_ROWS, useDrawnItems } from "./useDrawnItems";

let n = 0;
const rows = (count: number) => Array.from({ length: count }, () => titledRow(`r${++n}`));
const groups = (sizes: number[]) => sizes.map((size) => group(`g${++n}`, rows(size)));

// Boards of every shape, most with items larger than a step.
const boards: Array<[string, BoardItem[]]> = [
  ["groups of 40, 300 and 40 rows", groups([40, 300, 40])],
  ["five groups of 400 rows", groups([400, 400, 400, 400, 400])],
  ["one group of 3,000 rows", groups([3000])],
  ["1,000 loose rows", rows(1000)],
  [
    "loose rows between large groups",
    [...rows(50), ...groups([500]), ...rows(300), ...groups([700])],
  ],
  ["empty groups", groups(Array.from({ length: 400 }, () => 0))],
  [
    "deep groups",
    Array.from({ length: 20 }, () =>
      group(`g${++n}`, [...rows(5), ...groups([60, 60]), group(`g${++n}`, groups([80]))]),
    ),
  ],
];

/** Runs the fill to its end: the drawn count after the first render and after every step. */
async function fill(items: BoardItem[], loaded = true): Promise<number[]> {
  vi.useFakeTimers();
  const { result } = renderHook(() => useDrawnItems(items, loaded));
  const seen = [result.current];
  for (let step = 0; step < 1000 && seen[seen.length - 1] < items.length; step++) {
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    seen.push(result.current);
  }
  return seen;
}

afterEach(() => {
  vi.useRealTimers();
});

describe("useDrawnItems", () => {
  it.each(boards)("draws every item of %s, more in each step", async (_, items) => {
    const seen = await fill(items);
    expect(seen[seen.length - 1]).toBe(items.length);
    for (let i = 1; i < seen.length; i++) expect(seen[i]).toBeGreaterThan(seen[i - 1]);
  });

  it("draws the first rows' items at once and the rest in steps of a bounded size", async () => {
    const items = rows(1000);
    const seen = await fill(items);
    expect(seen[0]).toBe(FIRST_ROWS);
    expect(seen[1] - seen[0]).toBe(STEP_ROWS);
    // Steps grow with what is drawn, so a large board needs few of them.
    expect(seen.length).toBeLessThan(12);
  });

  it("draws a small board whole at once", async () => {
    expect(await fill(rows(FIRST_ROWS))).toEqual([FIRST_ROWS]);
  });

  it("draws the loaded board from the top, then what is added at once", async () => {
    vi.useFakeTimers();
    const start: BoardItem[] = rows(3);
    const board = groups([400, 400, 400]);
    const { result, rerender } = renderHook(({ items, loaded }) => useDrawnItems(items, loaded), {
      initialProps: { items: start, loaded: false },
    });
    expect(result.current).toBe(3);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    rerender({ items: board, loaded: true });
    expect(result.current).toBe(1);
    for (let step = 0; step < 5; step++) {
      await act(async () => {
        await vi.advanceTimersByTimeAsync(0);
      });
    }
    expect(result.current).toBe(3);
    const added = [...board, ...groups([400, 400])];
    rerender({ items: added, loaded: true });
    expect(result.current).toBe(5);
  });
});

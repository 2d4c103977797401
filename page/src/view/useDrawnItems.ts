import { useEffect, useState } from "react";
import { countRows, type BoardItem } from "../model";

/** Rows drawn at once when a board is shown: more than a screen holds at any row size. */
export const FIRST_ROWS = 100;
/**
 * Rows added in each task after that, until the whole board is drawn: at least this many, or a
 * quarter of those drawn so far where that is more. Every step costs the engine a frame's work
 * for everything drawn, so steps of a fixed size would make the fill of a large board quadratic.
 */
export const STEP_ROWS = 150;

interface Fill {
  /** The `loaded` flag that this fill started with. */
  readonly loaded: boolean;
  /** How many rows may be drawn; Infinity once the whole board has been. */
  readonly rows: number;
}

/**
 * The leading items of `items` whose rows, counted together, first reach `rows` (a group counts
 * its rows at every depth, an empty one as one), and the rows they hold.
 */
function itemsWithin(items: readonly BoardItem[], rows: number): { count: number; seen: number } {
  let count = 0;
  let seen = 0;
  while (count < items.length && seen < rows) {
    const item = items[count++];
    seen += item.kind === "row" ? 1 : Math.max(1, countRows(item.group.children));
  }
  return { count, seen };
}

/**
 * How many items of the root list the board view draws. When the page starts and again when
 * the board has been loaded, a large board is drawn from the top: the items of its first
 * `FIRST_ROWS` rows at once, then more in each following task (`STEP_ROWS`), so the first screen
 * is shown and takes input while the rest follows. Each step reaches past the rows drawn so far,
 * so that it draws at least one more item however large the items are; a group is drawn whole.
 * Once every item has been drawn, every item is drawn from then on, whatever is added.
 */
export function useDrawnItems(items: readonly BoardItem[], loaded: boolean): number {
  const [fill, setFill] = useState<Fill>({ loaded, rows: FIRST_ROWS });
  let current = fill;
  if (fill.loaded !== loaded) {
    // The loaded board replaces the one drawn so far; a fill still under way goes on as it was.
    current = { loaded, rows: fill.rows === Infinity ? FIRST_ROWS : fill.rows };
    setFill(current);
  }
  const { count: drawn, seen } =
    current.rows === Infinity
      ? { count: items.length, seen: Infinity }
      : itemsWithin(items, current.rows);
  const complete = drawn >= items.length;
  // The next step's reach: past every row drawn now, which may be well past `rows` when the last
  // item drawn is a large group.
  const next = seen + Math.max(STEP_ROWS, seen / 4);
  useEffect(() => {
    if (complete) {
      setFill((f) => (f.rows === Infinity ? f : { ...f, rows: Infinity }));
      return;
    }
    // A task of its own, so that the page is painted and input is handled in between. The reach
    // grows with every step, and this effect runs again for each new reach.
    const timer = setTimeout(() => setFill((f) => ({ ...f, rows: Math.max(f.rows, next) })), 0);
    return () => clearTimeout(timer);
  }, [complete, next]);
  return drawn;
}

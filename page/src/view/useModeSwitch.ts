import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from "react";
import { flushSync } from "react-dom";
import { ROOT_CONTAINER_ID, countRows, itemId, type BoardItem } from "../model";
import type { ItemViewState } from "./types";

/** Rows that take a new mode in each task after those near the view, at each end of the range. */
export const MODE_STEP_ROWS = 80;
/** How long a step waits for the next frame before it runs without one. */
const FRAME_WAIT_MS = 100;

interface Switch {
  /** The mode this switch is for. */
  readonly editMode: boolean;
  /** The state the units outside `lo`..`hi` are still drawn with; null once every item has it. */
  readonly lagging: ItemViewState | null;
  /** The units from `lo` up to, not including, `hi` are drawn with the current state. */
  readonly lo: number;
  readonly hi: number;
  /** The ids of the units drawn when the mode changed; any other item takes it at once. */
  readonly drawn: ReadonlySet<string>;
}

const SETTLED: Omit<Switch, "editMode"> = { lagging: null, lo: 0, hi: 0, drawn: new Set() };

function rowsOf(item: BoardItem): number {
  return item.kind === "row" ? 1 : Math.max(1, countRows(item.group.children));
}

/**
 * What takes a new mode at once: a root item, or, for a root group of more rows than a step
 * holds (its header takes the mode with the click), each of its children.
 */
interface Unit {
  readonly id: string;
  /** The id of the list that holds it. */
  readonly containerId: string;
  readonly rows: number;
}

function unitsOf(items: readonly BoardItem[]): Unit[] {
  const units: Unit[] = [];
  for (const item of items) {
    const rows = rowsOf(item);
    if (item.kind === "group" && rows > MODE_STEP_ROWS) {
      for (const child of item.group.children)
        units.push({ id: itemId(child), containerId: item.group.id, rows: rowsOf(child) });
    } else {
      units.push({ id: itemId(item), containerId: ROOT_CONTAINER_ID, rows });
    }
  }
  return units;
}

/** The item elements of a list by id: the root list's, or a group's children's. */
export type ListElements = (containerId: string) => ReadonlyMap<string, HTMLElement> | undefined;

/**
 * The units whose elements lie within one view's height of the row list's view, as a range
 * of indices, and the ids of the units drawn at all.
 */
function nearView(
  units: readonly Unit[],
  elements: ListElements,
  list: HTMLElement | null,
): Pick<Switch, "lo" | "hi" | "drawn"> {
  if (!list) return { lo: 0, hi: units.length, drawn: new Set() };
  const view = list.getBoundingClientRect();
  const top = view.top - view.height;
  const bottom = view.bottom + view.height;
  const drawn = new Set<string>();
  const placed: { index: number; element: HTMLElement }[] = [];
  units.forEach(({ id, containerId }, index) => {
    const element = elements(containerId)?.get(id);
    if (!element) return;
    drawn.add(id);
    placed.push({ index, element });
  });
  // The units stand one below the other: the first near the view is found by halving, so that
  // a board of thousands of units measures only those near the view.
  let first = 0;
  let last = placed.length;
  while (first < last) {
    const mid = (first + last) >> 1;
    if (placed[mid].element.getBoundingClientRect().bottom < top) first = mid + 1;
    else last = mid;
  }
  let lo = -1;
  let hi = 0;
  for (let i = first; i < placed.length; i++) {
    if (placed[i].element.getBoundingClientRect().top > bottom) break;
    if (lo < 0) lo = placed[i].index;
    hi = placed[i].index + 1;
  }
  return lo < 0 ? { lo: 0, hi: 0, drawn } : { lo, hi, drawn };
}

/** The first root item drawn within the view, and where its top is on screen. */
interface Anchor {
  readonly element: HTMLElement;
  readonly top: number;
}

/**
 * A row or group header within the view: one that its own rows cannot move, unlike a group
 * whose top lies above the view. Found where the layout draws it; else the first root item
 * within the view.
 */
function anchorIn(
  elements: ReadonlyMap<string, HTMLElement> | undefined,
  list: HTMLElement | null,
): Anchor | null {
  if (!list || !elements) return null;
  const view = list.getBoundingClientRect();
  if (typeof document.elementFromPoint === "function") {
    for (let y = view.top + 16; y < view.bottom; y += 24) {
      const hit = document.elementFromPoint(view.left + view.width / 2, y);
      const element = hit?.closest<HTMLElement>(".row-item, .group-header");
      if (element && list.contains(element) && !element.closest(".dragging")) {
        return { element, top: element.getBoundingClientRect().top };
      }
    }
  }
  for (const element of elements.values()) {
    const rect = element.getBoundingClientRect();
    if (rect.bottom > view.top && rect.top < view.bottom) return { element, top: rect.top };
  }
  return null;
}

/**
 * Runs `task` in a task of its own once the page has been painted: right after the next frame,
 * or after `FRAME_WAIT_MS` where no frame comes (the view may hold frames back). Timers that are
 * due before a frame would otherwise run first, and a switch in steps would keep the click's own
 * frame from being painted until every step had run.
 */
function afterNextFrame(task: () => void): { cancel(): void } {
  let done = false;
  const run = () => {
    if (done) return;
    done = true;
    clearTimeout(fallback);
    cancelAnimationFrame(frame);
    task();
  };
  const fallback = setTimeout(run, FRAME_WAIT_MS);
  const frame = requestAnimationFrame(() => setTimeout(run, 0));
  return {
    cancel() {
      done = true;
      clearTimeout(fallback);
      cancelAnimationFrame(frame);
    },
  };
}

/** The range grown by at least `MODE_STEP_ROWS` rows at each end that has units left. */
function grown(units: readonly Unit[], lo: number, hi: number): [number, number] {
  for (let rows = 0; lo > 0 && rows < MODE_STEP_ROWS;) rows += units[--lo].rows;
  for (let rows = 0; hi < units.length && rows < MODE_STEP_ROWS;) rows += units[hi++].rows;
  return [lo, hi];
}

/** The state each item is drawn with while a switch is under way, by id. */
export interface ModeStates {
  /** The state every item is drawn with, or null while a switch is under way. */
  readonly all: ItemViewState | null;
  /** The state of a root item, or of a child of a group that `childrenStepped` names. */
  of(id: string): ItemViewState;
  /** Whether the children of this root group take the mode one by one, rather than with it. */
  childrenStepped(groupId: string): boolean;
}

/**
 * The state each item is drawn with. When edit mode is turned on or off, the items on screen
 * and within one view's height of it take the new mode in that same render, and the rest
 * follow in tasks of their own, outward from there, so that the click is answered in the time
 * that the rows near the view take, whatever the size of the board. The items that switch
 * together are the root items, except that a root group of more rows than a step holds takes
 * the mode with the click itself and its children follow one by one. Until an item's turn it is
 * drawn with the state it had; the mode changing again meanwhile, or a scroll of the row list,
 * makes every item take it at once. Items that take the mode later may change their heights
 * (edit mode draws the fields with borders): the row list's scroll offset is kept so that the
 * first item within the view stays where it is on screen, as the rows in view should not move.
 * Every other change of the state reaches every item at once.
 *
 * `elements` gives a list's item elements by id, `list` is the row list.
 */
export function useModeSwitch(
  items: readonly BoardItem[],
  state: ItemViewState,
  elements: ListElements,
  list: RefObject<HTMLElement | null>,
): ModeStates {
  const [switching, setSwitching] = useState<Switch>({ editMode: state.editMode, ...SETTLED });
  // The state of the last render committed: what every item not yet switched is drawn with.
  const committed = useRef(state);
  useLayoutEffect(() => {
    committed.current = state;
  });
  const latestItems = useRef(items);
  latestItems.current = items;
  // The units of the board, taken while a switch is under way.
  const unitsFor = useRef<{
    items: readonly BoardItem[];
    units: Unit[];
    index: Map<string, number>;
  } | null>(null);
  const unitsNow = (): { units: Unit[]; index: Map<string, number> } => {
    const itemsNow = latestItems.current;
    if (unitsFor.current?.items !== itemsNow) {
      const units = unitsOf(itemsNow);
      unitsFor.current = { items: itemsNow, units, index: new Map(units.map((u, i) => [u.id, i])) };
    }
    return unitsFor.current;
  };

  let current = switching;
  if (switching.editMode !== state.editMode) {
    current =
      switching.lagging === null && committed.current.editMode !== state.editMode
        ? {
            editMode: state.editMode,
            lagging: committed.current,
            ...nearView(unitsNow().units, elements, list.current),
          }
        : { editMode: state.editMode, ...SETTLED };
    setSwitching(current);
  }

  const { lagging, lo, hi } = current;
  const itemCount = items.length;
  // The item to keep in its place on screen across the next step, and the row list's scroll
  // offset as the last step left it: any other offset is a scroll of the user's.
  const anchor = useRef<Anchor | null>(null);
  const stepScroll = useRef<number | null>(null);
  const scrolled = () => list.current !== null && list.current.scrollTop !== stepScroll.current;
  const settle = () => {
    keepInPlace();
    flushSync(() => setSwitching((s) => (s.lagging === null ? s : { ...s, ...SETTLED })));
  };
  const keepInPlace = () => {
    anchor.current = anchorIn(elements(ROOT_CONTAINER_ID), list.current);
  };
  useLayoutEffect(() => {
    const kept = anchor.current;
    const element = list.current;
    anchor.current = null;
    if (!element) return;
    const moved = kept?.element.isConnected
      ? kept.element.getBoundingClientRect().top - kept.top
      : 0;
    if (moved !== 0) element.scrollTop += moved;
    stepScroll.current = element.scrollTop;
  }, [lagging, lo, hi, list]);

  useEffect(() => {
    if (lagging === null) return;
    // A task of its own, so that the page is painted and input is handled in between.
    // The step is drawn before the task ends, so that nothing (a scroll above all) comes between
    // measuring the item to keep in place and drawing the step.
    const timer = afterNextFrame(() => {
      if (scrolled()) return settle();
      keepInPlace();
      const { units } = unitsNow();
      flushSync(() =>
        setSwitching((s) => {
          if (s.lagging === null) return s;
          const [nextLo, nextHi] = grown(units, s.lo, s.hi);
          const done = nextLo === 0 && nextHi >= units.length;
          return done ? { ...s, ...SETTLED } : { ...s, lo: nextLo, hi: nextHi };
        }),
      );
    });
    return () => timer.cancel();
  }, [lagging, lo, hi, itemCount]);

  // A scroll brings other rows into view: every row takes the mode at once.
  useEffect(() => {
    const element = list.current;
    if (lagging === null || !element) return;
    const onScroll = () => {
      if (scrolled()) settle();
    };
    element.addEventListener("scroll", onScroll, { passive: true });
    return () => element.removeEventListener("scroll", onScroll);
  }, [lagging, list]);

  if (lagging === null) return { all: state, of: () => state, childrenStepped: () => false };
  const { index } = unitsNow();
  const drawn = current.drawn;
  return {
    all: null,
    of(id) {
      const at = index.get(id);
      return at !== undefined && (at < lo || at >= hi) && drawn.has(id) ? lagging : state;
    },
    childrenStepped(groupId) {
      return !index.has(groupId);
    },
  };
}

// The undo history of the board title and the item tree.
//
// Snapshots hold references to the immutable item lists of the board, whose unchanged rows are
// shared between versions, so recording copies nothing; the limit on each stack bounds memory.
// The history lives in memory only and starts at the board that loading produced.

import type { BoardItem } from "../model";

export const HISTORY_LIMIT = 100;

/** Changes at most this far apart (inclusive) join one undo step. */
export const HISTORY_COALESCE_MS = 600;

export interface HistorySnapshot {
  readonly appTitle: string;
  readonly items: readonly BoardItem[];
}

/** Wall-clock milliseconds; tests pass their own. */
export type Clock = () => number;

function sameState(a: HistorySnapshot, b: HistorySnapshot): boolean {
  // The title is compared as text, the items by identity: any operation that returns a new
  // list counts as a change, whatever its content.
  return a.appTitle === b.appTitle && a.items === b.items;
}

function pushBounded(stack: HistorySnapshot[], snapshot: HistorySnapshot): void {
  stack.push(snapshot);
  if (stack.length > HISTORY_LIMIT) stack.shift();
}

/**
 * The two stacks and the recorder's state. Single-threaded like the page; not tied to React,
 * so that `useBoardHistory` wires it to the board view and tests drive it directly.
 */
export class BoardHistory {
  /** Oldest first. */
  readonly undoStack: HistorySnapshot[] = [];
  /** Oldest first. */
  readonly redoStack: HistorySnapshot[] = [];
  /** The state the recorder saw last; undefined before its first run. */
  currentSnapshot: HistorySnapshot | undefined = undefined;
  /** When the last recorded change happened; 0 at start and after every undo or redo. */
  lastChangeAt = 0;

  private restoreMark = false;
  private startTaken = false;

  constructor(private readonly clock: Clock = Date.now) {}

  /**
   * Forgets every step: the next recorded state is the start again. For a board taken from the
   * board file in place of the one shown, which undo must never bring back.
   */
  restart(): void {
    this.undoStack.length = 0;
    this.redoStack.length = 0;
    this.startTaken = false;
    this.restoreMark = false;
    this.lastChangeAt = 0;
  }

  /**
   * The recorder: call after every render in which `loaded`, the title or the items differ
   * from the render before. Nothing is recorded until the load has ended; the first call
   * with `loaded` true takes the loaded board as the start.
   */
  record(loaded: boolean, current: HistorySnapshot): void {
    if (!loaded) {
      this.currentSnapshot = current;
      return;
    }
    if (!this.startTaken) {
      this.startTaken = true;
      this.currentSnapshot = current;
      return;
    }
    if (this.restoreMark) {
      // The render that shows a restored state is not a change of its own.
      this.restoreMark = false;
      this.currentSnapshot = current;
      return;
    }
    const previous = this.currentSnapshot;
    this.currentSnapshot = current;
    this.redoStack.length = 0;
    const now = this.clock();
    if (previous !== undefined && now - this.lastChangeAt > HISTORY_COALESCE_MS) {
      pushBounded(this.undoStack, previous);
    }
    this.lastChangeAt = now;
  }

  /**
   * Steps back. Returns the snapshot whose title and items the board view must set into its
   * state, or undefined when there is nothing to undo.
   */
  undo(): HistorySnapshot | undefined {
    return this.step(this.undoStack, this.redoStack);
  }

  /** Steps forward; the mirror image of `undo`. */
  redo(): HistorySnapshot | undefined {
    return this.step(this.redoStack, this.undoStack);
  }

  private step(from: HistorySnapshot[], to: HistorySnapshot[]): HistorySnapshot | undefined {
    const target = from.pop();
    if (target === undefined) return undefined;
    const current = this.currentSnapshot;
    if (current !== undefined) pushBounded(to, current);
    // The next change after a restore starts a step of its own.
    this.lastChangeAt = 0;
    // Setting an unchanged state causes no render, so no recorder run would consume a mark.
    if (current === undefined || !sameState(target, current)) this.restoreMark = true;
    return target;
  }
}

/** What a key press asks of the history. */
export type HistoryKeyAction = "undo" | "redo";

/**
 * The action of a key-down with Ctrl or Meta held: "z" undoes, Shift+"z" and "y" redo. The
 * character is lower-cased, so Caps Lock changes nothing; Alt is not examined.
 */
export function historyKeyAction(
  event: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "shiftKey">,
): HistoryKeyAction | undefined {
  if (!event.ctrlKey && !event.metaKey) return undefined;
  const key = event.key.toLowerCase();
  if (key === "z") return event.shiftKey ? "redo" : "undo";
  if (key === "y") return "redo";
  return undefined;
}

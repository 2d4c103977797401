// Wires the undo history to the board view.
//
// BoardView calls the hook once per render with its newest state:
//
//   const { undo, redo } = useBoardHistory({
//     loaded,            // false until loading the board file has ended
//     taken,             // bumped whenever the board is taken from the board file
//     appTitle,          // the board title state
//     items,             // the root list state (readonly BoardItem[])
//     restore: (snapshot) => {
//       setAppTitle(snapshot.appTitle);
//       setItems(snapshot.items);
//     },
//   });
//
// After every render in which `loaded`, `appTitle` or `items` changed, the hook records the
// change; a render with another `taken` starts the history afresh from the board it shows, so
// that undo never brings back a board the file does not hold. Undo and redo (from the keys, or the returned functions) hand the snapshot to
// `restore`, which sets both into state; the render that shows it records nothing. Nothing else
// of the view's state (theme, row size, shadows, edit mode, keep-on-top) goes in or comes back.
//
// The hook listens for key-downs on the whole window while the view exists: Ctrl or Meta with
// "z" undoes, with Shift+"z" or "y" redoes, and the key's default action is prevented even when
// there is nothing to undo or redo, so a text field's own undo never runs.

import { useCallback, useEffect, useLayoutEffect, useRef } from "react";
import type { BoardItem } from "../model";
import type { Clock, HistorySnapshot } from "./history";
import { BoardHistory, historyKeyAction } from "./history";

export interface BoardHistoryOptions {
  readonly loaded: boolean;
  /** Changes whenever the board is taken from the board file; absent counts as never. */
  readonly taken?: number;
  readonly appTitle: string;
  readonly items: readonly BoardItem[];
  /** Sets the snapshot's title and items into the board view's state. */
  readonly restore: (snapshot: HistorySnapshot) => void;
  /** Read when the hook is first used; Date.now unless a test passes its own. */
  readonly clock?: Clock;
}

export interface BoardHistoryControls {
  readonly undo: () => void;
  readonly redo: () => void;
}

export function useBoardHistory({
  loaded,
  taken = 0,
  appTitle,
  items,
  restore,
  clock,
}: BoardHistoryOptions): BoardHistoryControls {
  const historyRef = useRef<BoardHistory | null>(null);
  historyRef.current ??= new BoardHistory(clock);
  const history = historyRef.current;

  const restoreRef = useRef(restore);
  useLayoutEffect(() => {
    restoreRef.current = restore;
  });

  // A layout effect, so that the history has seen a render before any later key press is
  // handled. Development mode runs effects twice on mount; the second run sees nothing new and
  // must not count as a change.
  const seenRef = useRef<{
    loaded: boolean;
    taken: number;
    appTitle: string;
    items: readonly BoardItem[];
  }>(null);
  useLayoutEffect(() => {
    const seen = seenRef.current;
    if (
      seen &&
      seen.loaded === loaded &&
      seen.taken === taken &&
      seen.appTitle === appTitle &&
      seen.items === items
    )
      return;
    if (seen && seen.taken !== taken) history.restart();
    seenRef.current = { loaded, taken, appTitle, items };
    history.record(loaded, { appTitle, items });
  }, [history, loaded, taken, appTitle, items]);

  const undo = useCallback(() => {
    const snapshot = history.undo();
    if (snapshot) restoreRef.current(snapshot);
  }, [history]);

  const redo = useCallback(() => {
    const snapshot = history.redo();
    if (snapshot) restoreRef.current(snapshot);
  }, [history]);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const action = historyKeyAction(event);
      if (action === undefined) return;
      event.preventDefault();
      if (action === "undo") undo();
      else redo();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [undo, redo]);

  return { undo, redo };
}
